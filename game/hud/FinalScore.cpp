/*
 * Joins both numbers as decimal text around a spaced hyphen.
 */
#include "game/hud/FinalScore.h"

std::string FinalScore(int32_t p1Score, int32_t p2Score) {
  return std::to_string(p1Score) + " - " + std::to_string(p2Score);
}
