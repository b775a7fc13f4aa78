#pragma once

#include "engine/loop/FrameSystem.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

// Puts the developer's direct-connection panel (--net-panel) into the game scene under its
// Canvas once the scene is loaded, and again after every load that took it away.
class NetPanelPlacer : public engine::FrameSystem {
 public:
  static constexpr const char* kTemplate = "online/NetworkButtons";

  void OnFrameEnd(engine::Application& app) override;

 private:
  engine::Ref<engine::GameObject> panel_;
  bool broken_ = false;  // the template would not build; trying every frame only repeats the error
};
