#pragma once

#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/tween/TweenSystem.h"

// The "not like that" of a form: the offending input shakes for 0.4 s and comes back to where it
// rests. A second shake while one runs starts again from rest rather than around a displaced spot.
class FieldShake {
 public:
  static constexpr float kDuration = 0.4f;
  static constexpr float kStrength = 10.0f;
  static constexpr int kVibrato = 10;
  static constexpr float kRandomness = 90.0f;

  void Start(engine::Transform& field, engine::Vector3 rest);
  // Ends a running shake with the input at rest.
  void Stop();
  bool Running() const { return tween_.IsActive(); }

 private:
  engine::Tween tween_;
  engine::Ref<engine::Transform> field_;
  engine::Vector3 rest_;
};
