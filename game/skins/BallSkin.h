#pragma once

#include "engine/object/Ref.h"
#include "engine/render/SpriteRenderer.h"
#include "game/core/BallData.h"
#include "game/skins/WornSkin.h"

// Dresses the puck in the puck skin in use, and again whenever another one is put on.
class BallSkin : public WornSkin<::BallData> {
  ENGINE_COMPONENT(BallSkin)

 public:
  void Reflect(engine::Reflector& r) override;
  void Awake() override;

  // The puck skin in use, or nullptr.
  const ::BallData* BallData() const { return InUse(); }
  void OnSkinChanged() override;

  engine::Ref<engine::SpriteRenderer> spriteRenderer;
};
