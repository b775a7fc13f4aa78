#pragma once

#include <optional>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {
class Component;
class GameObject;
struct Collision2D;
}  // namespace engine

// The burst of particles where the puck strikes a paddle or a glowing piece of the board: the
// catalogue's collisionEffect, tinted on its first child's particles, aimed at the puck and
// gone after a few seconds.
class HitEffect {
 public:
  static constexpr float kLifetime = 3.0f;
  // The saturation every glow colour is given; hue and value stay the piece's own.
  static constexpr float kGlowSaturation = 0.8f;
  // How a strike's relative speed scales its burst: kMinStrength for a touch, 1 at
  // kStrikeSpeed, and no more than kMaxStrength however hard.
  static constexpr float kMinStrength = 0.5f;
  static constexpr float kMaxStrength = 2.0f;
  static constexpr float kStrikeSpeed = 10.0f;

  // The catalogue's collisionEffect template; empty when it names none.
  static std::string Effect();

  // A burst where `collision` first touched, pointing at what was hit and as big as the strike
  // was hard; nullptr when the catalogue has no effect or the contact carries no point.
  static engine::GameObject* Spawn(engine::Component& owner, const engine::Collision2D& collision, engine::Color tint);
  // A burst at `point` (z 0) pointing at `puck`, its particles' size and speed scaled by
  // `strength`; nullptr when the catalogue has no effect.
  static engine::GameObject* Spawn(engine::Component& owner, engine::Vector2 point, engine::Vector3 puck,
                                   engine::Color tint, float strength = 1.0f);
  // The burst's scale for a strike at `relativeSpeed`.
  static float Strength(float relativeSpeed);

  // `main` at saturation 0.8 and opaque, brightness kept even above 1.
  static engine::Color GlowColor(engine::Color main);
  // Degrees about the view axis that turn a burst at `from` towards `to`; nothing when the two
  // coincide, and the burst keeps the template's rotation.
  static std::optional<float> AimAngle(engine::Vector3 from, engine::Vector3 to);
};
