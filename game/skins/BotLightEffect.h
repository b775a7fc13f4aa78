#pragma once

#include <string>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/render/SpriteRenderer.h"

// Bursts in the bot paddle's glow colour where it strikes the puck.
class BotLightEffect : public engine::Component {
  ENGINE_COMPONENT(BotLightEffect)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  std::string Effect() const;

  // The paddle's main sprite, whose colour the bursts take; this object's own when not set.
  engine::Ref<engine::SpriteRenderer> lightMain;
};
