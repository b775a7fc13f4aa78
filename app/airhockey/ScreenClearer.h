#pragma once

#include <cstdint>

#include "engine/math/Vector2.h"

namespace engine {
class Application;
}

// Clears what covers the table, as a player would: accepts the privacy statement, answers the
// consent form, closes a full-screen ad once it can be closed (a rewarded video once it has
// paid). For the players' stand-ins, offline and online.
class ScreenClearer {
 public:
  // One step a frame; true while something still covers the table.
  bool Clear(engine::Application& app);

 private:
  // A tap is a press one frame and a lift the next.
  void Tap(engine::Application& app, engine::Vector2 screen);

  static constexpr int64_t kFinger = 1003;
  bool down_ = false;
  engine::Vector2 at_;
};
