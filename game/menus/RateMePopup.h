#pragma once

#include <string>

#include "game/frames/MonoFrame.h"

namespace engine {
class Application;
}

// Asks a player who has climbed the ladder for a while to rate the game.
class RateMePopup : public MonoFrame {
  ENGINE_COMPONENT(RateMePopup)

 public:
  void Reflect(engine::Reflector& r) override;

  // Opens the game's own page in the app store, then closes.
  void Rate();

  // The store listing address followed by the game's package name, both from the deployment
  // settings ("store": {"listing", "package"}); empty when either is missing.
  static std::string StoreLink(engine::Application& app);
  // Opens that link; false (with a warning) when the settings name none.
  static bool OpenStorePage(engine::Application& app);
};
