#pragma once

#include <cstdint>
#include <string>

// How a result screen shows a match's score: player 1's goals first, "7 - 4".
std::string FinalScore(int32_t p1Score, int32_t p2Score);
