/*
 * Shows both players' scores during a match and reacts to events while enabled. A goal updates one
 * label, pops it, flashes the screen in that label's colour and spawns a celebration; a reset only
 * rewrites the numbers. Scores are read from the current mode each time, so the board keeps no
 * count of its own.
 */
#include "game/hud/GamePlayUI.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/EventDispatcher.h"
#include "game/frames/StackUI.h"
#include "game/match/Game.h"
#include "game/match/SubGame.h"

namespace {

// Null when there is no game or it has no mode; callers then show 0.
const SubGame* CurrentMode() {
  Game* game = Game::Instance();
  return game != nullptr ? game->SubGame() : nullptr;
}

void ShowScore(const engine::Ref<engine::Text>& label, int32_t score) {
  if (label) label->text = std::to_string(score);
}

}  // namespace

void GamePlayUI::Reflect(engine::Reflector& r) {
  r.Field("score1", score1);
  r.Field("score2", score2);
  r.Field("goal1", goal1);
  r.Field("goal2", goal2);
  r.Field("flash", flash);
  r.Field("flashAlpha", flashAlpha);
  r.Field("flashSeconds", flashSeconds);
  r.Field("popScale", popScale);
  r.Field("popSeconds", popSeconds);
  r.Handler("OnPause", [this] { OnPause(); });
}

void GamePlayUI::OnEnable() {
  EventDispatcher::Instance().AddListener(EventKey::GOAL, this, &GamePlayUI::Goal);
  EventDispatcher::Instance().AddListener(EventKey::RESET, this, &GamePlayUI::OnReset);
  // Goals scored while the board was hidden are shown as soon as it is back.
  OnReset();
}

void GamePlayUI::OnDisable() {
  EventDispatcher::Instance().RemoveListener(EventKey::GOAL, this, &GamePlayUI::Goal);
  EventDispatcher::Instance().RemoveListener(EventKey::RESET, this, &GamePlayUI::OnReset);
}

// The event says only which side scored, 1 or 2, and other numbers change nothing. The mode must
// have counted the goal before the event is sent, because the new score is read from it here.
void GamePlayUI::Goal(const std::any& data) {
  const SubGame* mode = CurrentMode();
  switch (EventDispatcher::IntOf(data)) {
    case 1:
      ShowScore(score1, mode != nullptr ? mode->P1Score() : 0);
      Pop(score1);
      if (score1) Flash(score1->color);
      Celebrate(goal1);
      break;
    case 2:
      ShowScore(score2, mode != nullptr ? mode->P2Score() : 0);
      Pop(score2);
      if (score2) Flash(score2->color);
      Celebrate(goal2);
      break;
    default: break;
  }
}

void GamePlayUI::OnReset() {
  const SubGame* mode = CurrentMode();
  ShowScore(score1, mode != nullptr ? mode->P1Score() : 0);
  ShowScore(score2, mode != nullptr ? mode->P2Score() : 0);
}

void GamePlayUI::OnPause() {
  // The two flags keep the current frame on the stack but pause it, so it resumes when the popup
  // closes.
  if (StackUI* stack = StackUI::Instance()) stack->Show("PausePopup", {}, false, true);
}

void GamePlayUI::Celebrate(const std::string& celebration) {
  // An empty path means this side has no celebration.
  if (celebration.empty()) return;
  engine::GameObject* copy = engine::Instantiate(app(), celebration, &transform());
  if (copy == nullptr) return;
  copy->SetActive(true);
  // A timed destruction in game time: a pause holds the celebration on screen with the match.
  engine::Destroy(*copy, kCelebrationSeconds);
}

void GamePlayUI::Pop(const engine::Ref<engine::Text>& label) {
  if (!label) return;
  engine::Transform& place = label->transform();
  engine::TweenSystem& tweens = engine::TweenSystem::Of(app());
  // A goal right after another restarts the pop from full size, never from a half-grown one.
  tweens.KillTweensOf(place);
  place.SetLocalScale(engine::Vector3::One() * popScale);
  // OutBack runs past its target before settling: from a popScale of 1.5 the label shrinks
  // slightly below full size, then returns to 1.
  tweens.LocalScale(place, engine::Vector3::One(), popSeconds).SetEase(engine::Ease::OutBack);
}

void GamePlayUI::Flash(engine::Color tint) {
  if (!flash) return;
  engine::TweenSystem& tweens = engine::TweenSystem::Of(app());
  // An earlier fade still running would go on lowering the alpha of the new flash.
  tweens.KillTweensOf(*flash);
  // The scorer's colour, so the whole table says who scored.
  flash->color = {tint.r, tint.g, tint.b, flashAlpha};
  // Only the alpha moves, from flashAlpha to 0, so the tint holds until the flash is invisible.
  tweens.Fade(*flash, 0.0f, flashSeconds).SetEase(engine::Ease::OutQuad);
}
