#include "game/match/PlayerMove.h"

#include "engine/assets/Reflect.h"
#include "engine/input/Input.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "game/match/InputUtils.h"

void PlayerMove::Reflect(engine::Reflector& r) {
  BaseMove::Reflect(r);
  r.Field("camera", camera);
  r.Field("min", min);
  r.Field("max", max);
  r.Field("offset", offset);
}

void PlayerMove::Start() {
  BaseMove::Start();
  camera = engine::Camera::Main(app());
  engine::Input::Of(app()).SetMultiTouchEnabled(true);
}

void PlayerMove::Update() { ReadFingers(1.0f); }

void PlayerMove::ReadFingers(float side) {
  // A pointer on the HUD is pressing a button, not steering.
  if (!InputUtils::CheckUI(app())) {
    Hold(std::nullopt);
    return;
  }
  SetID();
  Hold(FingerSteer(side));
}

void PlayerMove::FixedUpdate() {
  BaseMove::FixedUpdate();
  steerUnused_ = false;
}

void PlayerMove::Hold(std::optional<Steer> steer) {
  if (steer) {
    steer_ = steer;
    steerUnused_ = true;
  } else if (!steerUnused_) {
    steer_.reset();
  }
}

std::optional<PlayerMove::Steer> PlayerMove::FingerSteer(float side) {
  if (touchID == -1 || engine::Input::Of(app()).TouchCount() == 0) return std::nullopt;
  Steer steer{TargetFor(side), {}};
  // A finger that lifted this frame is let go; where it lifted is still the last reading.
  auto touch = engine::Input::Of(app()).FindTouch(touchID);
  if (touch && touch->phase == engine::TouchPhase::Ended) touchID = -1;
  return steer;
}

bool PlayerMove::CanMove() { return steer_.has_value(); }

engine::Vector3 PlayerMove::Target() { return steer_ ? steer_->point : transform().Position(); }

engine::Vector3 PlayerMove::WorldOf(engine::Vector2 screen) const {
  return camera ? camera->ScreenToWorldPoint({screen.x, screen.y, 0.0f}) : engine::Vector3(screen, 0.0f);
}

void PlayerMove::SetID() {
  engine::Input& input = engine::Input::Of(app());
  if (touchID != -1 || input.TouchCount() == 0) return;
  // Every fresh touch in the half is looked at; the last one wins.
  for (const engine::Touch& t : input.Touches()) {
    if (t.phase == engine::TouchPhase::Began && WorldOf(t.position).y < max.y) touchID = t.fingerId;
  }
}

engine::Vector3 PlayerMove::TargetFor(float side) {
  engine::Input& input = engine::Input::Of(app());
  engine::Vector3 point = WorldOf(input.PrimaryPointerPosition()) + engine::Vector3{0.0f, side * offset, 0.0f};
  if (input.TouchCount() > 0) {
    if (auto touch = input.FindTouch(touchID)) point = WorldOf(touch->position) + engine::Vector3{0.0f, side * offset, 0.0f};
  }
  if (touchID == -1) return transform().Position();
  bool clamped = false;
  if (point.x < min.x || point.x > max.x) {
    point.x = point.x < min.x ? min.x : max.x;
    clamped = true;
  }
  if (point.y < min.y || point.y > max.y) {
    point.y = point.y < min.y ? min.y : max.y;
    clamped = true;
  }
  // Inside the box the camera's depth stays in the point, so a near finger is closed on gently;
  // a clamped point lies on the table and is reached at full pace.
  if (clamped) point.z = 0.0f;
  return point;
}

void PlayerMove::OnReset() {
  BaseMove::OnReset();
  touchID = -1;
  steer_.reset();
  steerUnused_ = false;
}
