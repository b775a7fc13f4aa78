/*
 * Runs the end of a match as a routine. Its parameters are taken by value because the routine
 * still reads the frames after the wait, when the caller's arguments may be gone.
 */
#include "game/match/MatchEnding.h"

#include "game/ads/AdsCenter.h"
#include "game/frames/StackUI.h"

engine::Routine ShowMatchEnding(std::string adLocation, std::vector<std::string> frames) {
  if (Media::InterstitialLoaded()) {
    AdsCenter::ShowInter(adLocation);
    co_await engine::Wait::Seconds(0.2);
  }
  StackUI* stack = StackUI::Instance();
  if (stack == nullptr) co_return;
  for (const std::string& frame : frames) stack->Show(frame, {}, false, true);
}
