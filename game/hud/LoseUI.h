#pragma once

#include "engine/object/Ref.h"
#include "engine/ui/Text.h"
#include "game/frames/MonoFrame.h"

// The lose screen of a one-player or challenge match: revive after a rewarded video, replay,
// or go home.
class LoseUI : public MonoFrame {
  ENGINE_COMPONENT(LoseUI)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;

  void OnClick();
  void Home();
  // Player 2's score is wiped once the video has been watched to the end.
  void OnRevive();

  // The match's final score, player 1's first.
  engine::Ref<engine::Text> scoreText;

 private:
  bool shown_ = false;
};
