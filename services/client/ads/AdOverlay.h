#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/object/Ref.h"
#include "services/client/ads/AdCores.h"
#include "services/client/ads/MobileAds.h"

namespace engine {
class Application;
class GameObject;
class Text;
}  // namespace engine

namespace services::client::ads {

// Everything of the network the player sees, drawn with the engine's own interface parts on a
// canvas of its own far above the game's, so the game's screenshots show it too. The canvas
// lives among the objects that survive scene loads and is made again if it is ever gone.
// Main thread only.
class AdOverlay {
 public:
  // Above every canvas of the game (which stay within a few dozen).
  static constexpr int kSortingOrder = 1000;

  explicit AdOverlay(MobileAds& ads);
  // Touches no object: at the application's end the scenes are gone before the client.
  ~AdOverlay();
  AdOverlay(const AdOverlay&) = delete;
  AdOverlay& operator=(const AdOverlay&) = delete;

  void AddBanner(const std::shared_ptr<BannerView::Core>& banner);
  // False when something full screen is on screen already.
  bool ShowFullScreen(const std::shared_ptr<FullScreenCore>& ad);
  bool ShowConsentForm(const std::shared_ptr<ConsentForm::Core>& form);

  // Once a frame: timers in unscaled time, the back key, the banner strips.
  void Tick(engine::Application& app);

  MobileAds::Showing OnScreen() const;
  std::optional<engine::Vector2> CloseButtonPoint() const;
  double SecondsLeft() const;
  float BannerPixels(AdPosition position) const;
  // The strip's height for this screen: 50 points at 360 points across, no taller than a
  // 640-point-high screen would make it (a wide desktop window).
  static float BannerPixelsFor(int screenWidth, int screenHeight);

 private:
  struct Strip {
    engine::Ref<engine::GameObject> object;
    std::string creativeId;
    float pixels = 0.0f;
  };

  engine::GameObject& Root();
  // Full-screen things always above the strips, whichever was made last.
  engine::GameObject& StripLayer();
  engine::GameObject& FullScreenLayer();
  std::shared_ptr<BannerView::Core> TopmostBanner(AdPosition position) const;
  void UpdateStrip(Strip& strip, AdPosition position);
  void BuildStrip(Strip& strip, AdPosition position, const api::AdCreative& creative, float units);
  void BuildFullScreen();
  void BuildConsentForm();
  void UpdateFullScreen();
  void CloseFullScreen();
  void ChooseConsent(std::optional<bool> given);
  double Elapsed() const;
  double Wait() const;
  void ClearFullScreen();

  MobileAds& ads_;
  engine::Ref<engine::GameObject> root_;
  engine::Ref<engine::GameObject> strips_;
  engine::Ref<engine::GameObject> fullScreen_;
  std::vector<std::weak_ptr<BannerView::Core>> banners_;
  Strip top_;
  Strip bottom_;

  // What is full screen now.
  std::shared_ptr<FullScreenCore> ad_;
  std::shared_ptr<ConsentForm::Core> form_;
  double shownAt_ = 0.0;
  bool rewardPaid_ = false;
  engine::Ref<engine::GameObject> panel_;
  engine::Ref<engine::GameObject> closeButton_;
  engine::Ref<engine::GameObject> consentButton_;
  engine::Ref<engine::Text> timerText_;
};

}  // namespace services::client::ads
