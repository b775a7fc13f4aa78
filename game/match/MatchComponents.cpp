/*
 * Enters the concrete component classes of a match in the engine's registry, from the controller
 * and screen helpers to paddles, traps and modes. Register is a template instantiated on the class
 * itself, which is why the full header of each one is included here.
 */
#include "game/match/MatchComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "game/match/Ball.h"
#include "game/match/BallCollision.h"
#include "game/match/BotMove.h"
#include "game/match/CameraController.h"
#include "game/match/CenterCollision.h"
#include "game/match/CenterTakeHit.h"
#include "game/match/ChallengeMode.h"
#include "game/match/EasyBotMove.h"
#include "game/match/FillToScreen.h"
#include "game/match/FixPosition.h"
#include "game/match/Game.h"
#include "game/match/GameLoader.h"
#include "game/match/InsaneBotMove.h"
#include "game/match/OnePlayerMode.h"
#include "game/match/Player2Move.h"
#include "game/match/PlayerMove.h"
#include "game/match/ReScaleCanvas.h"
#include "game/match/ScoreManage.h"
#include "game/match/TrapHole.h"
#include "game/match/TrapMove.h"
#include "game/match/TrapPoint.h"
#include "game/match/PaddleKeepOut.h"
#include "game/match/TrapRotation.h"
#include "game/match/TwoPlayerMode.h"
#include "game/match/iPhoneX.h"

// A base class and a class derived from it have separate entries, as PlayerMove and Player2Move
// do, since an entry covers only the type it names. SubGame and BaseMove have none, so they come
// into play through their derived classes. A new match component needs both its include and its
// line here.
void RegisterMatchComponents(engine::ComponentRegistry& registry) {
  registry.Register<Game>();
  registry.Register<CameraController>();
  registry.Register<FillToScreen>();
  registry.Register<ReScaleCanvas>();
  registry.Register<FixPosition>();
  registry.Register<iPhoneX>();
  registry.Register<Ball>();
  registry.Register<BallCollision>();
  registry.Register<ScoreManage>();
  registry.Register<CenterCollision>();
  registry.Register<CenterTakeHit>();
  registry.Register<PlayerMove>();
  registry.Register<Player2Move>();
  registry.Register<BotMove>();
  registry.Register<EasyBotMove>();
  registry.Register<InsaneBotMove>();
  registry.Register<GameLoader>();
  registry.Register<TrapPoint>();
  registry.Register<TrapHole>();
  registry.Register<TrapMove>();
  registry.Register<TrapRotation>();
  registry.Register<PaddleKeepOut>();
  registry.Register<OnePlayerMode>();
  registry.Register<TwoPlayerMode>();
  registry.Register<ChallengeMode>();
}
