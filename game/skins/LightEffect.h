#pragma once

#include <string>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/render/SpriteRenderer.h"

// A piece of the board that flashes its glow, with a burst in its glow colour, when the puck
// hits it.
class LightEffect : public engine::Component {
  ENGINE_COMPONENT(LightEffect)

 public:
  static constexpr float kFlashIn = 0.2f;
  static constexpr float kFlashOut = 0.05f;

  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  std::string Effect() const;
  // The glow up to full and straight back out.
  void Flash();

  // The piece's main sprite; this object's own when not set.
  engine::Ref<engine::SpriteRenderer> lightMain;
  // The glow that flashes; the first child's sprite, in the main sprite's colour, when not set.
  engine::Ref<engine::SpriteRenderer> light;
};
