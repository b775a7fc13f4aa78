#pragma once

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"
#include "game/frames/MonoFrame.h"

// The end of an online match, on each peer: this player's win or loss, and the way back to
// the lobby for both.
class EndGamePopup : public MonoFrame {
  ENGINE_COMPONENT(EndGamePopup)

 public:
  void Reflect(engine::Reflector& r) override;

  // Shows `win` or `lose`, never both.
  void Initialize(bool isWin);
  // The final score, this player's goals first.
  void ShowScore(int mine, int theirs);
  // Leaves the match: the popup closes and the players go back to their lobby.
  void OnClick();

  engine::Ref<engine::GameObject> win;
  engine::Ref<engine::GameObject> lose;
  engine::Ref<engine::Text> score;
};
