/*
 * Runs one position shake at a time, first ending the previous one and putting its field back.
 */
#include "game/lobby/FieldShake.h"

#include "engine/loop/Application.h"

void FieldShake::Start(engine::Transform& field, engine::Vector3 rest) {
  Stop();
  field_ = &field;
  rest_ = rest;
  // The completion callback captures this Ref and the rest position, not the FieldShake itself.
  engine::Ref<engine::Transform> target(&field);
  tween_ = engine::TweenSystem::Of(field.app())
               .ShakePosition(field, kDuration, kStrength, kVibrato, kRandomness, true)
               .OnComplete([target, rest] {
                 if (target) target->SetLocalPosition(rest);
               });
}

void FieldShake::Stop() {
  if (!tween_.IsActive()) return;
  tween_.Kill();
  if (field_) field_->SetLocalPosition(rest_);
}
