/*
 * Builds a timeline of pointer events keyed by frame number and plays it into a headless backend.
 * The builder calls append at a shared cursor and return the script, so they chain. Start queues
 * frame 0 itself, then hands a copy of the script to a frame system that queues each later frame
 * at the end of the application frame before it.
 */
#include "engine/input/TouchScript.h"

#include <memory>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/loop/FrameSystem.h"
#include "engine/loop/HeadlessBackend.h"

namespace engine {

namespace {

// Feeds one script to the backend, one frame ahead of the frame that reads it.
class TouchScriptPlayer final : public FrameSystem {
 public:
  TouchScriptPlayer(TouchScript script, HeadlessBackend& backend, int64_t startFrame)
      : script_(std::move(script)), backend_(backend), startFrame_(startFrame) {}

  void OnFrameEnd(Application& app) override {
    // Frame 0 went in at Start; script frame k arrives in application frame start + 1 + k.
    int64_t k = app.time().frameCount - startFrame_;
    // When Start runs inside frame 7, k is 0 at the end of that same frame; the lower bound keeps
    // frame 0 from being queued twice. Script frame 1 is then queued at the end of frame 8.
    if (k >= 1 && k < script_.Length()) script_.PushFrame(backend_, static_cast<int>(k));
  }

 private:
  TouchScript script_;
  HeadlessBackend& backend_;
  int64_t startFrame_;
};

}  // namespace

TouchScript& TouchScript::At(int frame) {
  cursor_ = frame < 0 ? 0 : frame;
  return *this;
}

TouchScript& TouchScript::Wait(int frames) { return At(cursor_ + (frames < 0 ? 0 : frames)); }

TouchScript& TouchScript::Add(AppEventType type, int64_t finger, Vector2 at) {
  frames_[cursor_].push_back(AppEvent::Pointer(type, finger, at.x, at.y));
  lastPosition_[finger] = at;
  return *this;
}

TouchScript& TouchScript::Press(int64_t finger, Vector2 at) { return Add(AppEventType::PointerDown, finger, at); }

TouchScript& TouchScript::MoveTo(int64_t finger, Vector2 to) { return Add(AppEventType::PointerMove, finger, to); }

// Uses the position written last, not the latest by frame, so moving the cursor back with At does
// not change it. A finger without earlier events gets a default Vector2.
TouchScript& TouchScript::Release(int64_t finger) {
  return Add(AppEventType::PointerUp, finger, lastPosition_[finger]);
}

TouchScript& TouchScript::Cancel(int64_t finger) {
  return Add(AppEventType::PointerCancel, finger, lastPosition_[finger]);
}

TouchScript& TouchScript::Tap(int64_t finger, Vector2 at) {
  Press(finger, at);
  return Release(finger);
}

TouchScript& TouchScript::Drag(int64_t finger, Vector2 from, Vector2 to, int frames) {
  Press(finger, from);
  if (frames < 1) frames = 1;
  for (int i = 1; i <= frames; ++i) {
    Wait(1);
    // From x 100 to 300 in 5 frames this gives 140, 180, 220, 260, then `to` itself, so rounding
    // cannot miss the end.
    MoveTo(finger, i == frames ? to : Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(frames)));
  }
  return Wait(1);
}

// Counts from frame 0 to the highest key: a single event on frame 10 gives 11. A trailing Wait
// adds nothing.
int TouchScript::Length() const { return frames_.empty() ? 0 : frames_.rbegin()->first + 1; }

std::vector<AppEvent> TouchScript::EventsAt(int frame) const {
  auto it = frames_.find(frame);
  return it == frames_.end() ? std::vector<AppEvent>{} : it->second;
}

void TouchScript::PushFrame(HeadlessBackend& backend, int frame) const {
  auto it = frames_.find(frame);
  if (it == frames_.end()) return;
  for (const AppEvent& e : it->second) backend.Push(e);
}

bool TouchScript::Start(Application& app) const {
  auto* headless = dynamic_cast<HeadlessBackend*>(&app.backend());
  if (headless == nullptr) {
    Log::Error("A touch script only plays in a headless run");
    return false;
  }
  PushFrame(*headless, 0);
  app.AddSystem(std::make_unique<TouchScriptPlayer>(*this, *headless, app.time().frameCount));
  return true;
}

}  // namespace engine
