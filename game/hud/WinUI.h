#pragma once

#include "game/hud/CoinUI.h"

#include <cstdint>
#include <vector>

#include "engine/object/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/frames/MonoFrame.h"

// The win screen of a one-player or challenge match: one to three stars by the goal margin,
// one coin per star, then continue or go home.
class WinUI : public MonoFrame {
  ENGINE_COMPONENT(WinUI)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnEnable() override;

  // Player 1's margin over player 2, held to 1..3.
  static int32_t Review(int32_t p1Score, int32_t p2Score);

  // Plays on: the next level in a challenge, a fresh match otherwise.
  void OnClick();
  void Home();

  int32_t Rating() const { return rating_; }
  int32_t StarsShown() const { return starsShown_; }

  std::vector<engine::Ref<engine::Image>> stars;
  float delay = 0.5f;
  // Shows what this win paid.
  engine::Ref<engine::Text> coinsText;
  // The purse the stars' coins fly into.
  engine::Ref<CoinUI> coins;
  // The match's final score, player 1's first.
  engine::Ref<engine::Text> scoreText;

 private:
  // Where a star stands, in world units: its coin flies from there.
  engine::Vector3 StarPoint(const engine::Image& star) const;
  engine::Routine RevealStars();

  bool paid_ = false;
  int32_t rating_ = 0;
  int32_t starsShown_ = 0;
};
