#pragma once

#include "game/frames/MonoFrame.h"

// The lose screen of a one-player or challenge match: revive after a rewarded video, replay,
// or go home.
class LoseUI : public MonoFrame {
  ENGINE_COMPONENT(LoseUI)

 public:
  void Reflect(engine::Reflector& r) override;

  void OnClick();
  void Home();
  // Player 2's score is wiped once the video has been watched to the end.
  void OnRevive();
};
