/*
 * Looks up the application's shared timers, adding them as a system on first request, and polls
 * them at each frame start.
 */
#include "engine/loop/FrameTimers.h"

#include <cmath>

#include "engine/loop/Application.h"

namespace engine {

Timers& FrameTimers::Of(Application& app) {
  if (FrameTimers* existing = app.GetSystem<FrameTimers>()) return existing->timers();
  return app.AddSystem(std::make_unique<FrameTimers>(app)).timers();
}

// The clock callback keeps a reference to app, so app must outlive the timers.
FrameTimers::FrameTimers(Application& app)
    : timers_([&app] { return static_cast<std::int64_t>(std::floor(app.time().realtimeSinceStartup * 1000.0)); }) {}

void FrameTimers::OnFrameStart(Application&) { timers_.Poll(); }

}  // namespace engine
