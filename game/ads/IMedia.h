#pragma once

#include <functional>

// What the mediation core asks of every ad adapter.
class IMedia {
 public:
  virtual ~IMedia() = default;
  virtual void Initialize() = 0;
  virtual void Show(std::function<void()> complete, std::function<void()> fail) = 0;
  virtual void Destroy() = 0;
};
