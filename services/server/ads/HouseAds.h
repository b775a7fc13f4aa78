#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/api/AdRecords.h"

namespace services::server {

// Limits of the house ads' texts: what fits the game's banner and full-screen layouts.
inline constexpr std::size_t kMaxAdTitleBytes = 24;
inline constexpr std::size_t kMaxAdBodyBytes = 60;
inline constexpr std::size_t kMaxAdActionBytes = 12;
// An interstitial may be closed after at most this many seconds, whatever the creative says.
inline constexpr int kMaxInterstitialSeconds = 5;

// One authored creative and the formats it may be served in.
struct HouseAd {
  api::AdCreative creative;
  std::array<bool, 3> serves{};  // indexed by api::AdFormat

  bool Serves(api::AdFormat format) const { return serves[static_cast<std::size_t>(format)]; }
  // The creative as it goes out in `format`: a banner has no seconds, an interstitial's wait is
  // capped, a rewarded video runs the authored length.
  api::AdCreative ServedAs(api::AdFormat format) const;
};

// The game's own ads, one JSON file per creative in a folder (assets/ads), read once at start.
class HouseAds {
 public:
  HouseAds() = default;
  // Every *.json file of `folder`, in name order. A file that does not hold a good creative is
  // logged by name and skipped; no folder, or none good, leaves nothing to serve, said once.
  static HouseAds Load(const std::optional<std::filesystem::path>& folder);
  // One creative from its document, or why not. `stem` is the file name without ".json", which
  // the creative's id must equal, so two files can never claim one id.
  static std::optional<HouseAd> Read(const std::string& text, const std::string& stem, std::string& why);

  // The creatives that serve `format`, in load order.
  std::vector<const HouseAd*> For(api::AdFormat format) const;
  const std::vector<HouseAd>& all() const { return ads_; }

 private:
  std::vector<HouseAd> ads_;
};

}  // namespace services::server
