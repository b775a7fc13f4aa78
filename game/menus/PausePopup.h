#pragma once

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "game/frames/MonoFrame.h"

// Freezes the match while it shows: physics, timed routines and scaled tweens stand still. The
// clock runs again however the popup goes away.
class PausePopup : public MonoFrame {
  ENGINE_COMPONENT(PausePopup)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Restarts the match from 0–0 and plays on.
  void Reload();
  // Back to the main menu: the game scene is loaded afresh.
  void Home();

  // How player 2 steers: shown only when a second player is at the table.
  engine::Ref<engine::GameObject> player2Keys;
};
