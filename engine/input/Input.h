#pragma once

#include <SDL_keycode.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/loop/Backend.h"
#include "engine/loop/FrameSystem.h"
#include "engine/math/Vector2.h"

namespace engine {

class Application;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger (or the mouse, finger 0) as seen this frame. Positions are screen pixels with the
// origin bottom-left and y up, like every pointer event.
struct Touch {
  int64_t fingerId = -1;
  TouchPhase phase = TouchPhase::Canceled;
  Vector2 position;
  Vector2 deltaPosition;  // since the previous frame; zero on Began
};

// Pointer and keyboard state for the current frame, built from the frame's events.
//
//   Input& input = Input::Of(app());
//   for (const Touch& t : input.Touches()) ...
//   if (input.GetKeyDown(SDLK_ESCAPE)) OpenPause();
//
// A finger changes phase at most once per frame: when one frame brings a press and a release
// together (a quick tap, a slow frame), the press shows this frame and the release the next, so
// no tap is lost. The same holds for keys. Losing focus cancels every touch and releases every
// key, so nothing stays stuck while the game is in the background.
class Input final : public FrameSystem {
 public:
  // The application's input, added on first use. It is caught up with the frame's events when
  // it is first reached, so a component asking in its first Update still sees that frame.
  // Adding happens on the first call: make it from start-up or component code, not from inside
  // another system's hook while the application walks its systems.
  static Input& Of(Application& app);

  void OnFrameStart(Application& app) override;

  // --- Touches, in the order the fingers went down.
  std::size_t TouchCount() const { return touches_.size(); }
  // A copy of touch `i`; out of range gives a Canceled touch with fingerId -1.
  Touch GetTouch(std::size_t i) const;
  std::span<const Touch> Touches() const { return touches_; }
  // The touch of that finger this frame, if it has one.
  std::optional<Touch> FindTouch(int64_t fingerId) const;

  // When off, only the first finger down counts; the others are ignored until they lift.
  // Changing it affects fingers that go down afterwards.
  void SetMultiTouchEnabled(bool enabled) { multiTouchEnabled_ = enabled; }
  bool MultiTouchEnabled() const { return multiTouchEnabled_; }

  // --- The primary pointer: the mouse, or the finger that went down while no other was down.
  // A second finger never takes over, so lifting the first never fakes a new press.
  Vector2 PrimaryPointerPosition() const { return primaryPosition_; }
  // Held, from the frame it went down until it lifts.
  bool PrimaryPointerDown() const;
  bool PrimaryPointerPressedThisFrame() const;
  bool PrimaryPointerReleasedThisFrame() const;
  // Mouse-style queries on the primary pointer; button 0 only (the backend sends the left
  // button alone), any other button reads as up.
  bool GetMouseButton(int button) const { return button == 0 && PrimaryPointerDown(); }
  bool GetMouseButtonDown(int button) const { return button == 0 && PrimaryPointerPressedThisFrame(); }
  bool GetMouseButtonUp(int button) const { return button == 0 && PrimaryPointerReleasedThisFrame(); }

  // --- Keyboard, by SDL keycode (SDLK_ESCAPE, SDLK_SPACE, ...).
  bool GetKey(int keycode) const;
  bool GetKeyDown(int keycode) const;
  bool GetKeyUp(int keycode) const;
  bool AnyKeyDown() const { return !keysDown_.empty(); }
  // UTF-8 text typed this frame.
  const std::string& InputString() const { return text_; }

 private:
  struct Finger {
    Touch touch;
    Vector2 frameStart;  // position when the frame began, for the delta
    bool beganThisFrame = false;
    bool endedThisFrame = false;
  };

  void CatchUp(Application& app);
  void ReadFrame(const std::vector<AppEvent>& events);
  // Applies one event, or returns false when it must wait for the next frame.
  bool ApplyPointer(const AppEvent& e);
  bool ApplyKey(const AppEvent& e);
  void Handle(const AppEvent& e);
  void LoseFocus();
  Finger* FindFinger(int64_t id);
  const Finger* FindPrimary() const;
  static bool Contains(const std::vector<int64_t>& ids, int64_t id);
  static bool Contains(const std::vector<int>& keys, int key);

  int64_t lastFrame_ = -1;
  bool multiTouchEnabled_ = true;

  std::vector<Finger> fingers_;
  std::vector<Touch> touches_;    // what the queries see, rebuilt once per frame
  std::vector<int64_t> ignored_;  // fingers held down while multi-touch was off
  std::optional<int64_t> primaryId_;
  Vector2 primaryPosition_;

  std::vector<int> keysHeld_;
  std::vector<int> keysDown_;
  std::vector<int> keysUp_;
  std::string text_;

  // Events held back for the next frame, and what they hold back in this one: once something
  // waits, later events for the same finger or key wait behind it so order is kept.
  std::vector<AppEvent> carried_;
  std::vector<AppEvent> carryNext_;
  std::vector<int64_t> blockedFingers_;
  std::vector<int> blockedKeys_;
};

}  // namespace engine
