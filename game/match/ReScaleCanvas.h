#pragma once

#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"

// Matches the interface to the screen's width on tall phones and to its height on wide ones.
class ReScaleCanvas : public engine::Component {
  ENGINE_COMPONENT(ReScaleCanvas)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override { ReScale(); }
  // A desktop window can change shape at any time.
  void Update() override {
    if (engine::Screen::Size(app()) != lastScreen_) ReScale();
  }
  void ReScale();
  // The width/height match for a screen of that aspect (width over height).
  float MatchFor(float aspect) const;

  float w = 1080.0f;
  float h = 1920.0f;
  float ratioMin = 0.45f;
  float ratioMax = 0.75f;

 private:
  engine::Vector2 lastScreen_;
};
