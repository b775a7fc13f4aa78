#pragma once

// The life-cycle transitions the central controller relays to its managers.
class IManager {
 public:
  virtual ~IManager() = default;
  virtual void Init() = 0;
  virtual void StartGame() = 0;
  virtual void RePlay() = 0;
  virtual void Next() = 0;
  virtual void Lose() = 0;
  virtual void Win() = 0;
};
