#pragma once

#include <optional>
#include <string>
#include <vector>

// The ad network's client: what the game's ad adapters and consent flow call. Everything a
// player sees of an ad (the banner strip, the full-screen interstitial, the rewarded video with
// its time left, the consent form) this client draws itself, over the game, from what the
// network serves.
namespace services::client::ads {

// Fixed values, as a load or show failure reports them.
enum class AdErrorCode { Internal = 0, InvalidRequest = 1, NetworkError = 2, NoFill = 3, AlreadyShown = 4 };

struct AdError {
  AdErrorCode code = AdErrorCode::Internal;
  std::string message;
};

struct Reward {
  std::string type = "coins";
  double amount = 1.0;
};

// A request carries nothing of the game's own; the client adds the consent answer it holds
// (personalised or not) when it sends one.
class AdRequest {
 public:
  class Builder {
   public:
    AdRequest Build() const { return AdRequest(); }
  };
};

// Banner sizes in density-independent points; drawn at the screen's scale (a 1080-pixel-wide
// screen is 360 points wide, so the standard banner is 150 pixels high there).
struct AdSize {
  int width = 320;
  int height = 50;
  static AdSize Banner() { return {320, 50}; }
};

enum class AdPosition { Top = 0, Bottom = 1 };

struct RequestConfiguration {
  std::vector<std::string> testDeviceIds;
};

}  // namespace services::client::ads
