#include "engine/input/Input.h"

#include <algorithm>
#include <memory>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"

namespace engine {

namespace {
// Far more than any real frame holds back; a flood beyond it is a bug upstream, not input.
constexpr std::size_t kMostCarried = 256;

bool IsPointer(AppEventType t) {
  return t == AppEventType::PointerDown || t == AppEventType::PointerMove || t == AppEventType::PointerUp ||
         t == AppEventType::PointerCancel;
}
bool IsFinished(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }
}  // namespace

Input& Input::Of(Application& app) {
  Input* input = app.GetSystem<Input>();
  if (input == nullptr) input = &app.AddSystem(std::make_unique<Input>());
  input->CatchUp(app);
  return *input;
}

void Input::OnFrameStart(Application& app) { CatchUp(app); }

void Input::CatchUp(Application& app) {
  // Reached through Of() and OnFrameStart both; a frame's events are read once.
  int64_t frame = app.time().frameCount;
  if (frame == lastFrame_) return;
  lastFrame_ = frame;
  ReadFrame(app.FrameEvents());
}

bool Input::Contains(const std::vector<int64_t>& ids, int64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}
bool Input::Contains(const std::vector<int>& keys, int key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

Input::Finger* Input::FindFinger(int64_t id) {
  for (Finger& f : fingers_) {
    if (f.touch.fingerId == id) return &f;
  }
  return nullptr;
}

const Input::Finger* Input::FindPrimary() const {
  if (!primaryId_) return nullptr;
  for (const Finger& f : fingers_) {
    if (f.touch.fingerId == *primaryId_) return &f;
  }
  return nullptr;
}

void Input::ReadFrame(const std::vector<AppEvent>& events) {
  // A release was reported for one frame; now the finger is gone.
  std::erase_if(fingers_, [](const Finger& f) { return f.endedThisFrame; });
  if (FindPrimary() == nullptr) primaryId_.reset();
  for (Finger& f : fingers_) {
    f.frameStart = f.touch.position;
    f.beganThisFrame = false;
  }
  keysDown_.clear();
  keysUp_.clear();
  text_.clear();
  blockedFingers_.clear();
  blockedKeys_.clear();

  // What waited from the last frame happened before anything of this one.
  carried_.swap(carryNext_);
  carryNext_.clear();
  for (const AppEvent& e : carried_) Handle(e);
  carried_.clear();
  for (const AppEvent& e : events) Handle(e);
  if (carryNext_.size() > kMostCarried) {
    Log::Warning("Input: {} events held back in one frame; dropping the oldest", carryNext_.size());
    carryNext_.erase(carryNext_.begin(), carryNext_.end() - static_cast<std::ptrdiff_t>(kMostCarried));
  }

  touches_.clear();
  for (Finger& f : fingers_) {
    Touch& t = f.touch;
    if (f.beganThisFrame) {
      t.phase = TouchPhase::Began;
      t.deltaPosition = Vector2::Zero();
    } else {
      t.deltaPosition = t.position - f.frameStart;
      if (!f.endedThisFrame) t.phase = t.deltaPosition == Vector2::Zero() ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    touches_.push_back(t);
  }
  if (const Finger* p = FindPrimary()) primaryPosition_ = p->touch.position;
}

void Input::Handle(const AppEvent& e) {
  if (IsPointer(e.type)) {
    if (Contains(blockedFingers_, e.pointer) || !ApplyPointer(e)) {
      carryNext_.push_back(e);
      if (!Contains(blockedFingers_, e.pointer)) blockedFingers_.push_back(e.pointer);
    }
    return;
  }
  switch (e.type) {
    case AppEventType::KeyDown:
    case AppEventType::KeyUp:
      if (Contains(blockedKeys_, e.key) || !ApplyKey(e)) {
        carryNext_.push_back(e);
        if (!Contains(blockedKeys_, e.key)) blockedKeys_.push_back(e.key);
      }
      break;
    case AppEventType::TextInput:
      text_ += e.text;
      break;
    case AppEventType::FocusLost:
      LoseFocus();
      break;
    default:
      break;
  }
}

bool Input::ApplyPointer(const AppEvent& e) {
  const int64_t id = e.pointer;
  const Vector2 pos{e.x, e.y};
  Finger* finger = FindFinger(id);
  switch (e.type) {
    case AppEventType::PointerDown: {
      if (Contains(ignored_, id)) return true;
      if (finger != nullptr) {
        // The same finger down again after lifting this frame is a new touch, next frame.
        if (finger->endedThisFrame) return false;
        finger->touch.position = pos;  // a repeated down: nothing new but where it is
        return true;
      }
      bool othersActive =
          std::any_of(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.endedThisFrame; });
      bool someEnded = std::any_of(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.endedThisFrame; });
      if (!multiTouchEnabled_ && othersActive) {
        ignored_.push_back(id);
        return true;
      }
      // Down in the frame the last finger lifted: the release shows first, so this finger can
      // become the primary pointer without the two presses blurring into one.
      if (!othersActive && someEnded) return false;
      Finger added;
      added.touch = Touch{id, TouchPhase::Began, pos, Vector2::Zero()};
      added.frameStart = pos;
      added.beganThisFrame = true;
      fingers_.push_back(added);
      if (!primaryId_ && !othersActive) primaryId_ = id;
      return true;
    }
    case AppEventType::PointerMove:
      if (finger == nullptr) {
        // The mouse hovering with no button held still moves the pointer.
        if (id == 0 && !primaryId_) primaryPosition_ = pos;
        return true;
      }
      if (!finger->endedThisFrame) finger->touch.position = pos;
      return true;
    case AppEventType::PointerUp:
    case AppEventType::PointerCancel:
      if (Contains(ignored_, id)) {
        std::erase(ignored_, id);
        return true;
      }
      if (finger == nullptr || finger->endedThisFrame) return true;
      // Pressed and lifted in one frame: Began now, the release next frame.
      if (finger->beganThisFrame) return false;
      finger->touch.position = pos;
      finger->touch.phase = e.type == AppEventType::PointerUp ? TouchPhase::Ended : TouchPhase::Canceled;
      finger->endedThisFrame = true;
      return true;
    default:
      return true;
  }
}

bool Input::ApplyKey(const AppEvent& e) {
  const int key = e.key;
  if (e.type == AppEventType::KeyDown) {
    if (Contains(keysUp_, key)) return false;
    if (Contains(keysHeld_, key)) return true;
    keysHeld_.push_back(key);
    keysDown_.push_back(key);
    return true;
  }
  if (Contains(keysDown_, key)) return false;
  if (!Contains(keysHeld_, key)) return true;
  std::erase(keysHeld_, key);
  keysUp_.push_back(key);
  return true;
}

void Input::LoseFocus() {
  // Whatever waited was meant for a focused game; the cancels below replace it.
  carryNext_.clear();
  ignored_.clear();
  std::vector<AppEvent> releases;
  for (const Finger& f : fingers_) {
    if (f.endedThisFrame) continue;
    releases.push_back(
        AppEvent::Pointer(AppEventType::PointerCancel, f.touch.fingerId, f.touch.position.x, f.touch.position.y));
  }
  for (int key : keysHeld_) {
    AppEvent up{AppEventType::KeyUp};
    up.key = key;
    releases.push_back(up);
  }
  for (const AppEvent& e : releases) Handle(e);
}

Touch Input::GetTouch(std::size_t i) const {
  if (i >= touches_.size()) return Touch{};
  return touches_[i];
}

std::optional<Touch> Input::FindTouch(int64_t fingerId) const {
  for (const Touch& t : touches_) {
    if (t.fingerId == fingerId) return t;
  }
  return std::nullopt;
}

bool Input::PrimaryPointerDown() const {
  const Finger* p = FindPrimary();
  return p != nullptr && !IsFinished(p->touch.phase);
}

bool Input::PrimaryPointerPressedThisFrame() const {
  const Finger* p = FindPrimary();
  return p != nullptr && p->beganThisFrame;
}

bool Input::PrimaryPointerReleasedThisFrame() const {
  const Finger* p = FindPrimary();
  return p != nullptr && p->endedThisFrame;
}

bool Input::GetKey(int keycode) const { return Contains(keysHeld_, keycode); }
bool Input::GetKeyDown(int keycode) const { return Contains(keysDown_, keycode); }
bool Input::GetKeyUp(int keycode) const { return Contains(keysUp_, keycode); }

}  // namespace engine
