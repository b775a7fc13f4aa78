#pragma once

#include <string>
#include <vector>

#include "engine/routine/Routine.h"

// The end of an offline match: a paced interstitial when one is loaded (the screens follow
// 0.2 s later, without waiting for the ad), then the result screens, each over the one before.
engine::Routine ShowMatchEnding(std::string adLocation, std::vector<std::string> frames);
