#pragma once

#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"

// Stretches a backdrop sprite over the whole screen, whatever its shape.
class FillToScreen : public engine::Component {
  ENGINE_COMPONENT(FillToScreen)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void ResizeSpriteToScreen(engine::SpriteRenderer& sr);

  engine::Ref<engine::SpriteRenderer> sprite;
  engine::Ref<engine::Camera> camera;
};
