/*
 * Loads the house ads from a folder and picks out those that serve a format. Load lists and sorts
 * the files, passes each one's text through Read, which parses and checks it, and keeps the ads
 * that pass. For then filters the kept list, and ServedAs adjusts a copy of a creative to the
 * format it goes out in.
 */
#include "services/server/ads/HouseAds.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include "engine/log/Log.h"
#include "services/api/FieldReader.h"

namespace services::server {

namespace fs = std::filesystem;

namespace {

// A creative is a few hundred bytes; anything far larger is not one.
constexpr std::uintmax_t kMaxCreativeFileBytes = 16 * 1024;
// The refusal in Read spells these names out again, so a new art has to be added in both places.
constexpr std::array<std::string_view, 5> kArts = {"puck", "paddle", "trophy", "coins", "board"};

// The size is checked before the file is opened, so an oversized file is never loaded into memory.
// On failure `why` is worded to follow the file's name in the log.
std::optional<std::string> ReadText(const fs::path& file, std::string& why) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) {
    why = "cannot be read: " + ec.message();
    return std::nullopt;
  }
  if (size > kMaxCreativeFileBytes) {
    why = "is larger than 16 KiB";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "cannot be opened";
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Works on a copy, so the authored creative keeps its length. One of 30 seconds goes out as 0 for
// a banner, 5 for an interstitial and 30 for a rewarded ad; an interstitial of 3 seconds stays at
// 3.
api::AdCreative HouseAd::ServedAs(api::AdFormat format) const {
  api::AdCreative served = creative;
  switch (format) {
    case api::AdFormat::Banner: served.seconds = 0; break;
    case api::AdFormat::Interstitial: served.seconds = std::min(creative.seconds, kMaxInterstitialSeconds); break;
    case api::AdFormat::Rewarded: break;
  }
  return served;
}

// Stops at the first rule broken and leaves its reason in `why`, which is not touched on success.
std::optional<HouseAd> HouseAds::Read(const std::string& text, const std::string& stem, std::string& why) {
  api::Result<api::Json> json = api::ParseObject(text);
  if (!json) {
    why = json.error().message;
    return std::nullopt;
  }
  api::Result<api::AdCreative> creative = api::ReadRecord<api::AdCreative>(*json);
  if (!creative) {
    why = creative.error().message;
    return std::nullopt;
  }
  HouseAd ad{*creative, {}};
  const api::AdCreative& c = ad.creative;
  auto refuse = [&why](std::string what) {
    why = std::move(what);
    return std::nullopt;
  };
  if (c.id != stem) return refuse("id \"" + c.id + "\" is not the file's name");
  // These limits count bytes, not letters, so a UTF-8 text with accented letters reaches them
  // sooner.
  if (c.title.empty() || c.title.size() > kMaxAdTitleBytes) return refuse("title: 1 to 24 bytes");
  if (c.body.empty() || c.body.size() > kMaxAdBodyBytes) return refuse("body: 1 to 60 bytes");
  if (c.action.empty() || c.action.size() > kMaxAdActionBytes) return refuse("action: 1 to 12 bytes");
  if (std::find(kArts.begin(), kArts.end(), c.art) == kArts.end()) {
    return refuse("art: not one of puck, paddle, trophy, coins, board");
  }
  // A missing list becomes a null value, which the next check refuses just as it refuses a list
  // that is empty or not an array.
  const api::Json& formats = json->contains("formats") ? json->at("formats") : api::Json();
  if (!formats.is_array() || formats.empty()) return refuse("formats: a list of banner, interstitial, rewarded");
  for (const api::Json& name : formats) {
    std::optional<api::AdFormat> format = name.is_string() ? api::FromWire<api::AdFormat>(name.get<std::string>())
                                                           : std::nullopt;
    if (!format) return refuse("formats: " + name.dump() + " is not banner, interstitial or rewarded");
    // The format's numeric value is its index here. Naming a format twice sets the same flag again
    // and does no harm.
    ad.serves[static_cast<std::size_t>(*format)] = true;
  }
  // Full-screen ads count down; a creative that serves one needs a length.
  if ((ad.Serves(api::AdFormat::Interstitial) || ad.Serves(api::AdFormat::Rewarded)) && c.seconds < 1) {
    return refuse("seconds: at least 1 for an interstitial or rewarded ad");
  }
  return ad;
}

HouseAds HouseAds::Load(const std::optional<fs::path>& folder) {
  HouseAds loaded;
  std::vector<fs::path> files;
  std::error_code ec;
  if (folder && fs::is_directory(*folder, ec)) {
    // The error code forms keep an unreadable folder or entry from throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(*folder, ec)) {
      if (entry.path().extension() == ".json" && entry.is_regular_file(ec)) files.push_back(entry.path());
    }
    // A directory is listed in no particular order. Sorting gives the same load order, and so the
    // same order from For, for the same files.
    std::sort(files.begin(), files.end());
  }
  for (const fs::path& file : files) {
    std::string why;
    std::optional<std::string> text = ReadText(file, why);
    // When the file could not be read, Read is not called and `why` still holds ReadText's reason.
    std::optional<HouseAd> ad = text ? Read(*text, file.stem().string(), why) : std::nullopt;
    if (!ad) {
      engine::Log::Warning("House ad {} skipped: {}", file.filename().string(), why);
      continue;
    }
    loaded.ads_.push_back(std::move(*ad));
  }
  if (loaded.ads_.empty()) {
    engine::Log::Warning("No house ads to serve{}: every ad request is a no-fill",
                         folder ? " in " + folder->string() : std::string());
  } else {
    engine::Log::Info("Serving {} house ads", loaded.ads_.size());
  }
  return loaded;
}

// The pointers lead into this object's own list, so they must not outlive it. The result is empty
// when no ad serves the format.
std::vector<const HouseAd*> HouseAds::For(api::AdFormat format) const {
  std::vector<const HouseAd*> serving;
  for (const HouseAd& ad : ads_) {
    if (ad.Serves(format)) serving.push_back(&ad);
  }
  return serving;
}

}  // namespace services::server
