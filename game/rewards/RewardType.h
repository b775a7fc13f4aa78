#pragma once

// What a quest reward hands out.
enum class RewardType {
  Default = -1,
  Currency = 0,
  Card = 1,
  Box = 2,
};
