#pragma once

#include "game/frames/MonoFrame.h"

// The main menu: the three ways to play, the two shops and the settings.
class MenuPopup : public MonoFrame {
  ENGINE_COMPONENT(MenuPopup)

 public:
  void Reflect(engine::Reflector& r) override;

  void OnePlayer();
  void TwoPlayer();
  void Challenge();
  void BallShop();
  void JoystickShop();
  void OpenSetting();
};
