#pragma once

#include "engine/object/Component.h"

// The links row of the settings popup. The game has a store page and nothing else to link to,
// so only rating is offered.
class SettingUI : public engine::Component {
  ENGINE_COMPONENT(SettingUI)

 public:
  void Reflect(engine::Reflector& r) override;

  // Opens the game's page in the app store.
  void Rate();
};
