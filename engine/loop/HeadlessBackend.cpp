/*
 * Moves a virtual clock straight to each requested time, first sleeping on the wall clock when a
 * pace is set. SetPace drops the anchor that ties the two clocks, so the next paced wait makes a
 * new one.
 */
#include "engine/loop/HeadlessBackend.h"

#include <chrono>
#include <thread>

namespace engine {

void HeadlessBackend::SetPace(double pace, Wall wall) {
  pace_ = pace > 0.0 ? pace : 0.0;
  if (!wall.now) {
    wall.now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  }
  if (!wall.sleep) {
    wall.sleep = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
  }
  wall_ = std::move(wall);
  anchored_ = false;
}

void HeadlessBackend::WaitUntil(double time) {
  if (time <= clock_) return;
  if (pace_ > 0.0) {
    const double wallNow = wall_.now();
    if (!anchored_ || wallAtZero_ + clock_ / pace_ < wallNow - kMaxCatchUpSeconds / pace_) {
      // First frame, or behind by more than the catch-up allowance: the schedule starts from now.
      wallAtZero_ = wallNow - clock_ / pace_;
      anchored_ = true;
    }
    // At pace 2 with clock 10 and wall 100, the anchor is 95; waiting for 10.5 is due at 100.25, a
    // 0.25 second sleep.
    const double due = wallAtZero_ + time / pace_;
    if (due > wallNow) wall_.sleep(due - wallNow);
  }
  clock_ = time;
}

}  // namespace engine
