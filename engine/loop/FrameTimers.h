#pragma once

#include "engine/loop/FrameSystem.h"
#include "engine/routine/Timers.h"

namespace engine {

// The game's real-time waits: Timers on the backend's clock (wall time in a window, the virtual
// clock when headless), ended at the start of every frame.
class FrameTimers : public FrameSystem {
 public:
  static Timers& Of(Application& app);

  explicit FrameTimers(Application& app);
  void OnFrameStart(Application& app) override;
  Timers& timers() { return timers_; }

 private:
  Timers timers_;
};

}  // namespace engine
