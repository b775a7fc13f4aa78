#pragma once

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/render/SpriteRenderer.h"

// Gives a sprite a vivid colour of a random hue when it starts.
class ColorChange : public engine::Component {
  ENGINE_COMPONENT(ColorChange)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;

  void ChangeColor();

  // This object's own sprite when not set.
  engine::Ref<engine::SpriteRenderer> spriteRenderer;
};
