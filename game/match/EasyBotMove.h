#pragma once

#include "game/match/BotMove.h"

// Like BotMove, but it never backs off: with the puck out of reach it stays where it is.
class EasyBotMove : public BotMove {
  ENGINE_COMPONENT(EasyBotMove)

 public:
  void FixedUpdate() override;
};
