#include "game/match/Player2Move.h"

#include "engine/input/Input.h"
#include "engine/loop/Application.h"

bool Player2Move::CanMove() { return engine::Input::Of(app()).TouchCount() > 0; }

void Player2Move::SetID() {
  engine::Input& input = engine::Input::Of(app());
  if (touchID != -1 || input.TouchCount() == 0) return;
  for (const engine::Touch& t : input.Touches()) {
    if (t.phase == engine::TouchPhase::Began && WorldOf(t.position).y > min.y) touchID = t.fingerId;
  }
}
