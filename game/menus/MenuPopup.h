#pragma once

#include "game/frames/MonoFrame.h"

// The main menu: the three ways to play on this device, online play, the two shops and the
// settings.
class MenuPopup : public MonoFrame {
  ENGINE_COMPONENT(MenuPopup)

 public:
  void Reflect(engine::Reflector& r) override;

  void OnePlayer();
  void TwoPlayer();
  void Challenge();
  // The lobby list over the visible menu; the list brings the online controller with it.
  void Online();
  void BallShop();
  void JoystickShop();
  void OpenSetting();
  // The daily-reward calendar, over the menu.
  void OpenDaily();
};
