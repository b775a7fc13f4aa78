/*
 * Flies one item to its target. Initialize sets the look and the target and starts MoveTo, which
 * waits a random delay, moves a step per frame and, on arrival, hands the item to the collector's
 * Remove. The flight also ends, without that report, once the collector reference is empty.
 */
#include "game/rewards/ItemCollect.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/loop/Time.h"
#include "engine/object/Transform.h"
#include "game/rewards/Collector.h"

void ItemCollect::Reflect(engine::Reflector& r) { r.Field("image", image); }

void ItemCollect::Initialize(Collector* owner, const std::string& iconName, engine::Vector3 destination) {
  collector = owner;
  icon = iconName.empty() && owner != nullptr ? owner->iconDefault : iconName;
  target = destination;
  if (image) {
    image->sprite = icon;
    // A sprite renderer draws a sprite at its own size at scale 1.
    image->transform().SetLocalScale(engine::Vector3::One());
  }
  // Without this, a second Initialize during a flight would leave two routines moving the same
  // object.
  if (moving_) StopRoutine(moving_);
  moving_ = StartRoutine(MoveTo());
}

engine::Routine ItemCollect::MoveTo() {
  co_await engine::Wait::Seconds(app().random().Range(0.0f, static_cast<float>(kMaxDelay)));
  while (collector) {
    engine::Vector3 position = transform().Position();
    engine::Vector3 toTarget = target - position;
    float distance = toTarget.Magnitude();
    if (distance <= kArrival) {
      collector->Remove(this);
      co_return;
    }
    float step = collector->moveSpeed * time().deltaTime;
    // A step that would overshoot lands exactly on the target, so a long frame cannot make the
    // item swing past it.
    transform().SetPosition(step >= distance ? target : position + toTarget * (step / distance));
    co_await engine::Wait::NextFrame();
  }
}
