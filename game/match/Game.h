#pragma once

#include <string>

#include "engine/object/Ref.h"
#include "game/core/GameSession.h"
#include "game/core/Manager.h"

class Ball;
class BaseMove;
class GameLoader;
class SubGame;

// The match controller, and the one manager that does real work: at start-up it makes sure a
// puck and a paddle skin are in use and opens the main menu; it starts, replays and revives
// matches.
class Game : public Manager {
  ENGINE_COMPONENT(Game)

 public:
  // The cached controller, else the central controller's first Game manager (cached).
  static Game* Instance();

  void Reflect(engine::Reflector& r) override;
  void Awake() override;
  void Start() override;

  ::SubGame* SubGame() const { return subGame.Get(); }

  // A new match in the mode the menus chose: a fresh mode object, its board, the second paddle.
  // When the catalogue cannot give the match its pieces, one error says what is missing and the
  // game goes back to the menu instead of running a match with nothing to play.
  void StartGame() override;
  // Replaces the second paddle by the one for the current mode, difficulty and level.
  void GenBot();
  // Replay: puck, paddles and scores back to the start; the game is being played again.
  void OnReset();
  // After a rewarded video on the lose screen: as a replay, but player 1 keeps the score.
  void OnRevive();

  engine::Ref<GameLoader> gameLoader;
  engine::Ref<::SubGame> subGame;
  engine::Ref<engine::GameObject> subGameHost;
  engine::Ref<Ball> ball;
  engine::Ref<BaseMove> p1;
  engine::Ref<BaseMove> p2;

 private:
  void ResetPieces();
  // What a match in the current mode cannot be built without; empty when everything is there.
  std::string MissingPiece();
  // Clears what was built and, once the controller has finished starting the match, stops it
  // and shows the menu again.
  void Abandon();
  engine::Routine BackToMenu();
  static inline SessionRef<Game> instance;
};
