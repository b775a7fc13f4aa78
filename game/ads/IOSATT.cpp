/*
 * Suspends itself for a second, then reads the platform, so a change made meanwhile still counts.
 */
#include "game/ads/IOSATT.h"

#include "engine/log/Log.h"
#include "game/ads/Media.h"

engine::Routine IOSATT::AskLater() {
  co_await engine::Wait::Seconds(1.0);
  if (Media::RunningPlatform() != Media::Platform::IPhone) {
    engine::Log::Info("App tracking transparency status not queried: this platform is not iOS");
  }
}
