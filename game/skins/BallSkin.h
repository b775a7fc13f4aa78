#pragma once

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/BallData.h"

// Dresses the puck in the puck skin in use, and again whenever another one is put on.
class BallSkin : public engine::Component {
  ENGINE_COMPONENT(BallSkin)

 public:
  void Reflect(engine::Reflector& r) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // The puck skin in use, or nullptr.
  const ::BallData* BallData() const;
  void OnSkinChanged();

  engine::Ref<engine::SpriteRenderer> spriteRenderer;
};
