#pragma once

#include <vector>

namespace engine {

enum class AppEventType { Quit, FocusGained, FocusLost, Resized };

struct AppEvent {
  AppEventType type;
  int width = 0;
  int height = 0;
};

// What the frame loop needs from the machine: events, a clock, pacing and a place to draw.
class Backend {
 public:
  virtual ~Backend() = default;

  virtual bool IsHeadless() const = 0;
  // False (with the reason logged) when the backend cannot run here.
  virtual bool Initialize() = 0;
  virtual void PollEvents(std::vector<AppEvent>& out) = 0;
  // Monotonic seconds since the backend started.
  virtual double Now() = 0;
  // Holds the loop until `time` (the next frame's start); a headless clock just jumps there.
  virtual void WaitUntil(double time) = 0;
  virtual void BeginFrame() {}
  virtual void Present() {}
  virtual int Width() const = 0;
  virtual int Height() const = 0;
};

}  // namespace engine
