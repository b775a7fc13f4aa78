#pragma once

#include "engine/object/Ref.h"
#include "engine/ui/Text.h"
#include "game/frames/MonoFrame.h"

// The end of a two-player match: each half of the screen reads its player's result.
class FinishPopup : public MonoFrame {
  ENGINE_COMPONENT(FinishPopup)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;

  // Plays again from 0–0.
  void OnClick();
  // Back to the main menu.
  void Home();

  engine::Ref<engine::Text> p1;
  engine::Ref<engine::Text> p2;
  // The final score beside each player's result, player 1's goals first on both.
  engine::Ref<engine::Text> p1Score;
  engine::Ref<engine::Text> p2Score;

 private:
  bool shown_ = false;
};
