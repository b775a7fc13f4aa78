#pragma once

#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"

// Notch bars for a phone shape the game does not target: they switch themselves off at once.
class iPhoneX : public engine::Component {
  ENGINE_COMPONENT(iPhoneX)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override { gameObject().SetActive(false); }

  engine::Ref<engine::Image> top;
  engine::Ref<engine::Image> bottom;
};
