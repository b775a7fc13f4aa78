/*
 * Writes the world position again in every Update, so a move made by a parent or another component
 * lasts only until the next one.
 */
#pragma once

#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"

// Holds its object at an authored world position.
class FixPosition : public engine::Component {
  ENGINE_COMPONENT(FixPosition)

 public:
  void Reflect(engine::Reflector& r) override;
  void Update() override { transform().SetPosition(position); }

  engine::Vector3 position;
};
