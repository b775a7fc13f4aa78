#pragma once

#include "game/match/PlayerMove.h"

// The second human paddle of a two-player match, at the top: it claims fingers that touch down
// above its box's lower edge and sits below the finger, as seen from the bottom of the screen.
// On a desktop without a touch screen the keyboard drives it: the arrow keys or W A S D, as
// long as no finger holds it. Keys are read once a frame like fingers; each physics step then
// goes keySpeed's worth in the held direction.
class Player2Move : public PlayerMove {
  ENGINE_COMPONENT(Player2Move)

 public:
  void Reflect(engine::Reflector& r) override;
  void Update() override;
  engine::Vector3 Target() override;
  void SetID() override;

  float keySpeed = 14.0f;  // units per second while a key is held

 private:
  // The held keys' direction (each axis -1, 0 or 1).
  engine::Vector2 KeyDirection() const;
};
