#pragma once

#include "engine/object/Ref.h"
#include "game/core/Settings.h"
#include "game/frames/MonoFrame.h"

class MenuPopup;

// The bot to play against, chosen over the still visible main menu; choosing starts the match.
class DifficultyPopup : public MonoFrame {
  ENGINE_COMPONENT(DifficultyPopup)

 public:
  void Reflect(engine::Reflector& r) override;

  void Init(MenuPopup& menu);
  void Easy() { Choose(Settings::Difficulty::Easy); }
  void Medium() { Choose(Settings::Difficulty::Medium); }
  void Hard() { Choose(Settings::Difficulty::Hard); }
  void Insane() { Choose(Settings::Difficulty::Insane); }
  // Closes this popup and the menu, then starts the match.
  void StartGame();

  engine::Ref<MenuPopup> menuPopup;

 private:
  void Choose(Settings::Difficulty difficulty);
};
