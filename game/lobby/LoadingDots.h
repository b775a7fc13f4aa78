#pragma once

#include <vector>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/ui/Image.h"

// A busy indicator: its dots brighten one after another, on real time so it keeps going while a
// service call is awaited whatever the time scale.
class LoadingDots : public engine::Component {
  ENGINE_COMPONENT(LoadingDots)

 public:
  void Reflect(engine::Reflector& r) override;
  void Update() override;

  std::vector<engine::Ref<engine::Image>> dots;
  float period = 0.9f;     // seconds for one sweep over all dots
  float dimAlpha = 0.25f;  // a dot at rest
};
