#pragma once

#include <vector>

#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

// Keeps the game's windows and HUD out of the ad banner's strip: every full-screen child of the
// canvas is shortened at the top by the strip while a banner shows, and given its height back
// when it goes. A layout turned for the other side of an online table is left as it is.
class BannerSafeArea : public engine::Component {
  ENGINE_COMPONENT(BannerSafeArea)

 public:
  void LateUpdate() override;

 private:
  struct Inset {
    engine::Ref<engine::GameObject> child;
    float applied = 0.0f;  // canvas units taken off its top
  };
  std::vector<Inset> insets_;
};
