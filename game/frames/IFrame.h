#pragma once

#include <any>

class IFrameListener;

// A window of the game as the popup stack sees it.
class IFrame {
 public:
  virtual ~IFrame() = default;
  virtual void Show(const std::any& data) = 0;
  virtual void Dismiss() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual IFrameListener* Listener() const = 0;
  virtual void SetListener(IFrameListener* listener) = 0;
};
