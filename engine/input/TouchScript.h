#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/loop/Backend.h"
#include "engine/math/Vector2.h"

namespace engine {

class Application;
class HeadlessBackend;

// Fingers scripted frame by frame for headless runs and tests. The events go into the
// HeadlessBackend and travel the same path as a real screen's, so Input is tested as shipped.
//
//   TouchScript s;
//   s.Press(1, {100, 200}).Wait(10).Drag(1, {100, 200}, {300, 200}, 5).Release(1);
//   s.Start(app);  // its frame 0 is the application's next frame
//
// Steps happen on the frame the cursor is at; Wait moves the cursor on. Several steps on one
// frame arrive together, in the order written.
class TouchScript {
 public:
  TouchScript& At(int frame);
  TouchScript& Wait(int frames = 1);

  TouchScript& Press(int64_t finger, Vector2 at);
  TouchScript& MoveTo(int64_t finger, Vector2 to);
  // Where the finger last was.
  TouchScript& Release(int64_t finger);
  TouchScript& Cancel(int64_t finger);
  // Down and up on the same frame.
  TouchScript& Tap(int64_t finger, Vector2 at);
  // Down at `from` on the cursor's frame, then one move per frame for `frames` frames, evenly
  // spaced and ending on `to`. The finger stays down; the cursor ends on the frame after the
  // last move, so a Release that follows shows the last move first.
  TouchScript& Drag(int64_t finger, Vector2 from, Vector2 to, int frames);

  // Frames from the first to the last event, inclusive; 0 for an empty script.
  int Length() const;
  std::vector<AppEvent> EventsAt(int frame) const;
  // Queues frame `frame`'s events; they arrive at the backend's next frame.
  void PushFrame(HeadlessBackend& backend, int frame) const;
  // Plays a copy through a headless application, frame 0 on its next frame. False (logged)
  // when the application does not run headless.
  bool Start(Application& app) const;

 private:
  TouchScript& Add(AppEventType type, int64_t finger, Vector2 at);

  int cursor_ = 0;
  std::map<int, std::vector<AppEvent>> frames_;
  std::map<int64_t, Vector2> lastPosition_;
};

}  // namespace engine
