#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/loop/FrameSystem.h"
#include "engine/math/Vector2.h"
#include "services/client/ads/AdTypes.h"

namespace engine {
class Application;
}

namespace services::client::ads {

class AdOverlay;
class AdLoader;
struct ClientLink;

// One running game's ad network client. Loads go to the services (GET /v1/ads/{format}) on
// workers of its own; their results, and every event of a shown ad, are raised on the main
// thread when asked to (SetRaiseAdEventsOnMainThread), else on the worker that heard them.
class MobileAds : public engine::FrameSystem {
 public:
  // What is on screen, for players' stand-ins (the autopilot) and checks.
  enum class Showing { None = 0, Interstitial = 1, Rewarded = 2, ConsentForm = 3 };

  static MobileAds& Of(engine::Application& app);
  explicit MobileAds(engine::Application& app);
  ~MobileAds() override;

  // Where the network is: "embedded", "http://host:port", or "off" (every load fails at once
  // with a network error and nothing goes online). Unset, the game's services setting holds.
  // Before the first load.
  void SetNetworkAddress(std::string setting);
  const std::string& NetworkAddress() const;

  void Initialize(std::function<void()> onComplete = {});
  bool IsInitialized() const;
  // Off (the default), a load's result comes on the worker that heard the answer: a handler
  // hands it to the main thread before it touches the game. Shown ads' events come from the
  // overlay, on the main thread either way; on, they wait for the next frame's queue like the rest.
  void SetRaiseAdEventsOnMainThread(bool onMainThread);
  bool RaisesAdEventsOnMainThread() const;
  void SetRequestConfiguration(RequestConfiguration configuration);
  const RequestConfiguration& GetRequestConfiguration() const;
  // On iOS the game pauses while a full-screen ad shows; elsewhere it only records the choice.
  void SetiOSAppPauseOnBackground(bool pause);

  // The full-screen ad or form on screen, if any; it takes every touch while it shows.
  Showing OnScreen() const;
  // Where on the screen (pixels, y down) a player taps to close what is on screen, once it
  // can be closed; for the consent form, its first choice ("Consent").
  std::optional<engine::Vector2> CloseButtonPoint() const;
  // Seconds left before a rewarded video pays, or an interstitial may be closed.
  double SecondsLeft() const;

  // Pixels at the top of the screen a showing banner takes; 0 while none shows. The game's
  // field fitting keeps out of it.
  float TopBannerPixels() const;
  float BottomBannerPixels() const;

  // The client's own parts, for the ad objects it hands out.
  AdLoader& Loader();
  AdOverlay& Overlay();
  engine::Application& App() { return app_; }
  // What the ad objects hold instead of the client, which may go before them.
  const std::shared_ptr<ClientLink>& Link() const;

  // Ticks the overlay: its timers run in unscaled time, so a paused game does not stop them.
  void OnUpdate(engine::Application& app) override;

 private:
  struct State;
  engine::Application& app_;
  std::unique_ptr<State> state_;
};

}  // namespace services::client::ads
