#pragma once

#include <cstdint>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"

class Game;

// A game mode: the two scores of a match, the board it is played on, and who wins. Scores only
// change while the game is being played.
class SubGame : public engine::Component {
 public:
  int32_t P1Score() const { return p1Score; }
  int32_t P2Score() const { return p2Score; }

  virtual void StartGame(Game& game);
  virtual void Check();
  virtual void OnReset();
  virtual void Revive();
  virtual void GenLevel();
  virtual void P1Win();
  virtual void P2Win();

  void AddScoreP1();
  void AddScoreP2();

  int32_t p1Score = 0;
  int32_t p2Score = 0;
  engine::Ref<Game> game;

 protected:
  static int32_t WinScore();
};
