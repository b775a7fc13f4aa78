#pragma once

// Work a command carries out when it runs.
class IAction {
 public:
  virtual ~IAction() = default;
  virtual void Run() = 0;
};
