/*
 * Checks how house ads are read from JSON files and how the server answers ad and consent
 * requests. The HouseAds tests call the loader directly, on scratch folders or on the game's own
 * assets, and read its warnings through a log capture. The route tests talk HTTP to a server on a
 * loopback port, with AdServer keeping folder, server and client together. A test changes the
 * server options through a callback, which has to run before the server is built from them.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"
#include "services/api/AdRecords.h"
#include "services/server/ServicesServer.h"
#include "services/server/ads/HouseAds.h"
#include "support/ScratchFolder.h"

namespace services::server {
namespace {

using api::AdFormat;
using api::ErrorCode;
using enginetest::ScratchFolder;
using nlohmann::json;

// The defaults are valid for all three formats, since 15 seconds satisfies the full-screen ones. A
// test that needs a fault changes one field of the result.
json Creative(const std::string& id, std::vector<std::string> formats, int seconds = 15) {
  return {{"id", id},           {"title", "Climb the ladder"}, {"body", "Endless boards with traps."},
          {"action", "Climb"},  {"accent", "#35e0ff"},        {"background", "#0b1630"},
          {"art", "trophy"},    {"seconds", seconds},          {"formats", formats}};
}

// A folder of creatives: two that serve every format, one banner only, one interstitial only.
struct AdFolder {
  AdFolder() {
    Put("ladder", Creative("ladder", {"banner", "interstitial", "rewarded"}));
    Put("skins", Creative("skins", {"banner", "interstitial", "rewarded"}));
    Put("lobby", Creative("lobby", {"banner"}, 0));
    Put("two-players", Creative("two-players", {"interstitial"}, 3));
  }
  void Put(const std::string& stem, const json& creative) const { folder.Write(stem + ".json", creative.dump()); }
  ScratchFolder folder{"house-ads"};
};

// A real server on a loopback port of its own, serving the ads of a folder.
struct AdServer {
  // The callback runs after the defaults are set, so it can replace them or even remove the ads
  // folder. Start must come before Port is asked for, because port 0 leaves the choice of a free
  // port to the system. A failed start throws, which ends the test before a request is sent.
  explicit AdServer(std::function<void(ServerOptions&)> adjust = {}) {
    ServerOptions options;
    options.port = 0;
    options.threads = 4;
    options.adsFolder = ads.folder.path();
    if (adjust) adjust(options);
    server = std::make_unique<ServicesServer>(options);
    std::string error;
    if (!server->Start(error)) throw std::runtime_error(error);
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
  }
  httplib::Result Get(const std::string& path) { return client->Get(path); }
  // Throws on a failed connection or a status other than 200, so it suits requests that must
  // succeed. A test of a refusal uses Get and looks at the status itself.
  json Ad(const std::string& format, const std::string& query = "unit=menu-banner") {
    auto res = Get("/v1/ads/" + format + "?" + query);
    if (!res || res->status != 200) throw std::runtime_error("the ad request failed");
    return json::parse(res->body);
  }

  // The folder comes first because its path is read while the server is built. Members are
  // destroyed in reverse, so the client goes first, then the server, and the files last.
  AdFolder ads;
  std::unique_ptr<ServicesServer> server;
  std::unique_ptr<httplib::Client> client;
};

int CodeOf(const httplib::Result& res) { return json::parse(res->body).at("code").get<int>(); }

TEST(HouseAds, ReadsACreativeAndRefusesOneTheGameCouldNotShow) {
  std::string why;
  std::optional<HouseAd> ad = HouseAds::Read(Creative("ladder", {"banner", "rewarded"}).dump(), "ladder", why);
  ASSERT_TRUE(ad) << why;
  EXPECT_TRUE(ad->Serves(AdFormat::Banner));
  EXPECT_FALSE(ad->Serves(AdFormat::Interstitial));
  EXPECT_TRUE(ad->Serves(AdFormat::Rewarded));
  EXPECT_EQ(ad->creative.title, "Climb the ladder");

  // Replaces one field of a valid creative, so a refusal can be put down to that field. The
  // interstitial format is included so that zero seconds counts as a fault.
  auto with = [](const char* field, json value) {
    json creative = Creative("ladder", {"banner", "interstitial"});
    creative[field] = std::move(value);
    return creative.dump();
  };
  // The helper above can set a field but not remove it, so the missing key is made by erasing it.
  // An empty list is a separate case.
  json withoutFormats = Creative("ladder", {});
  withoutFormats.erase("formats");
  struct Case {
    const char* name;
    std::string text;
  };
  // The over-long texts are one byte past their limits: 25 against 24, 61 against 60 and 13
  // against 12.
  const Case cases[] = {
      {"not JSON", "{\"id\":"},
      {"an id that is not the file's name", with("id", "skins")},
      {"a title over 24 bytes", with("title", std::string(25, 't'))},
      {"an empty title", with("title", "")},
      {"a body over 60 bytes", with("body", std::string(61, 'b'))},
      {"an action over 12 bytes", with("action", std::string(13, 'a'))},
      {"art the game cannot draw", with("art", "rocket")},
      {"a bad colour", with("accent", "#35e0fz")},
      {"no formats", withoutFormats.dump()},
      {"an empty list of formats", with("formats", json::array())},
      {"an unknown format", with("formats", {"banner", "popup"})},
      {"a format that is not text", with("formats", {1})},
      {"a full-screen ad without seconds", with("seconds", 0)},
  };
  for (const Case& c : cases) {
    // Without this, a reason left by the previous case would hide a refusal that gives none.
    why.clear();
    EXPECT_FALSE(HouseAds::Read(c.text, "ladder", why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
  // A banner needs no length.
  EXPECT_TRUE(HouseAds::Read(Creative("ladder", {"banner"}, 0).dump(), "ladder", why)) << why;
}

TEST(HouseAds, ABadFileIsLoggedByNameAndSkippedAndTheOthersServe) {
  AdFolder ads;
  ads.folder.Write("broken.json", R"({"id":"broken","title":)");
  ads.folder.Write("notes.txt", "not a creative");
  engine::LogCapture log;
  HouseAds loaded = HouseAds::Load(ads.folder.path());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "broken.json"), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "notes.txt"), 0) << "only .json files are creatives";
  std::set<std::string> ids;
  for (const HouseAd& ad : loaded.all()) ids.insert(ad.creative.id);
  EXPECT_EQ(ids, (std::set<std::string>{"ladder", "skins", "lobby", "two-players"}));
  ASSERT_EQ(loaded.For(AdFormat::Rewarded).size(), 2u);
  EXPECT_EQ(loaded.For(AdFormat::Interstitial).size(), 3u);
}

TEST(HouseAds, NoFolderOrAnEmptyOneIsSaidOnceAndServesNothing) {
  ScratchFolder empty;
  // Three ways to have no creatives: no folder set, a folder without files and a path that does
  // not exist. The capture is made inside the loop, so each case has to log its own single
  // warning.
  for (const std::optional<std::filesystem::path>& folder :
       {std::optional<std::filesystem::path>(), std::optional(empty.path()), std::optional(empty.path() / "missing")}) {
    engine::LogCapture log;
    HouseAds loaded = HouseAds::Load(folder);
    EXPECT_TRUE(loaded.all().empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no-fill"), 1);
  }
}

TEST(HouseAds, TheGamesOwnCreativesAllLoadAndEveryFormatHasSome) {
  const std::filesystem::path folder = std::filesystem::path(AIRHOCKEY_SOURCE_DIR) / "assets" / "ads";
  std::size_t files = 0;
  // Adding the comparison counts one for each .json file. With the total taken from the disk, a
  // new creative needs no change here, while one that fails to load makes the sizes differ.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.path().extension() == ".json";
  engine::LogCapture log;
  HouseAds loaded = HouseAds::Load(folder);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(loaded.all().size(), files);
  EXPECT_GE(files, 6u);
  for (AdFormat format : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded}) {
    EXPECT_GE(loaded.For(format).size(), 2u) << api::ToWire(format);
  }
}

TEST(AdRoutes, AFullFillRateServesEachFormatsCreativesInTurn) {
  AdServer s;
  struct Case {
    const char* format;
    std::set<std::string> ids;
    // -1 marks a format whose length depends on the creative. Banners are served with 0 even
    // though ladder and skins have 15 in their files.
    int seconds;  // as served
  };
  const Case cases[] = {
      {"banner", {"ladder", "skins", "lobby"}, 0},
      {"interstitial", {"ladder", "skins", "two-players"}, -1},
      {"rewarded", {"ladder", "skins"}, 15},
  };
  for (const Case& c : cases) {
    std::set<std::string> seen;
    // Two rounds are asked for, so three banners mean six requests. The comparison after the loop
    // fails if a creative is never served or if one of another format slips in.
    for (std::size_t i = 0; i < 2 * c.ids.size(); ++i) {
      json answer = s.Ad(c.format);
      ASSERT_TRUE(answer.at("filled").get<bool>()) << c.format;
      api::Result<api::AdResponse> read = api::ReadRecord<api::AdResponse>(api::Json::parse(answer.dump()));
      ASSERT_TRUE(read) << read.error().message;
      const api::AdCreative& creative = *read->creative;
      seen.insert(creative.id);
      if (c.seconds >= 0) {
        EXPECT_EQ(creative.seconds, c.seconds) << c.format << " " << creative.id;
      } else {
        // An interstitial may be closed after at most five seconds; a shorter one keeps its own.
        EXPECT_EQ(creative.seconds, creative.id == "two-players" ? 3 : kMaxInterstitialSeconds) << creative.id;
      }
    }
    EXPECT_EQ(seen, c.ids) << c.format;
  }
}

TEST(AdRoutes, AZeroFillRateOrNoCreativesIsAlwaysANoFill) {
  AdServer none([](ServerOptions& o) { o.adFillRate = 0.0; });
  AdServer empty([](ServerOptions& o) { o.adsFolder.reset(); });
  for (AdServer* s : {&none, &empty}) {
    for (const char* format : {"banner", "interstitial", "rewarded", "banner", "rewarded"}) {
      json answer = s->Ad(format);
      EXPECT_FALSE(answer.at("filled").get<bool>()) << format;
      // The key must be absent: a creative of null would still count as contained.
      EXPECT_FALSE(answer.contains("creative")) << format;
    }
  }
}

TEST(AdRoutes, TheFillRateIsDrawnFromTheSeedSoARunRepeats) {
  // Each run builds a new server, so its draws begin again from the seed. The 40 requests go out
  // one after another, which keeps their order fixed even with four server threads. They alternate
  // between banner and rewarded, so one pattern covers both formats.
  auto fills = [](std::uint64_t seed) {
    AdServer s([seed](ServerOptions& o) {
      o.adFillRate = 0.5;
      o.adSeed = seed;
    });
    std::string pattern;
    for (int i = 0; i < 40; ++i) pattern += s.Ad(i % 2 == 0 ? "banner" : "rewarded").at("filled").get<bool>() ? 'F' : '-';
    return pattern;
  };
  const std::string first = fills(7);
  EXPECT_EQ(fills(7), first);
  // Both marks have to occur; otherwise a server that ignored the rate would repeat its pattern
  // too and pass the check above.
  EXPECT_NE(first.find('F'), std::string::npos) << first;
  EXPECT_NE(first.find('-'), std::string::npos) << first;
  EXPECT_NE(fills(8), first);
}

TEST(AdRoutes, EchoesWhetherTheAdMayBePersonalised) {
  AdServer s;
  // Leaving npa out gives the same answer as npa=0. The last check shows that a no-fill carries
  // the flag as well.
  EXPECT_TRUE(s.Ad("banner", "unit=u").at("personalised").get<bool>());
  EXPECT_TRUE(s.Ad("banner", "unit=u&npa=0").at("personalised").get<bool>());
  EXPECT_FALSE(s.Ad("banner", "unit=u&npa=1").at("personalised").get<bool>());
  AdServer none([](ServerOptions& o) { o.adFillRate = 0.0; });
  EXPECT_FALSE(none.Ad("rewarded", "unit=u&npa=1").at("personalised").get<bool>());
}

TEST(AdRoutes, RefusesAnUnknownFormatOrABadUnit) {
  AdServer s;
  struct Case {
    const char* name;
    std::string path;
    int status;
    ErrorCode code;
  };
  // An unknown format gives 404, while a bad query value gives 400. Formats are matched with case,
  // so Banner is not banner.
  const Case cases[] = {
      {"unknown format", "/v1/ads/popup?unit=u", 404, ErrorCode::NotFound},
      {"format in capitals", "/v1/ads/Banner?unit=u", 404, ErrorCode::NotFound},
      {"no unit", "/v1/ads/banner", 400, ErrorCode::InvalidField},
      {"empty unit", "/v1/ads/banner?unit=", 400, ErrorCode::InvalidField},
      {"unit over 128 bytes", "/v1/ads/banner?unit=" + std::string(129, 'u'), 400, ErrorCode::InvalidField},
      {"npa neither 0 nor 1", "/v1/ads/banner?unit=u&npa=2", 400, ErrorCode::InvalidField},
  };
  for (const Case& c : cases) {
    auto res = s.Get(c.path);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name;
    EXPECT_EQ(CodeOf(res), static_cast<int>(c.code)) << c.name << ": " << res->body;
  }
  EXPECT_EQ(s.Get("/v1/ads/banner?unit=" + std::string(128, 'u'))->status, 200);
}

TEST(AdRoutes, EveryAdAnswerWaitsOutTheLatencySetting) {
  // Declared before the server because the hook writes to them by reference and the server must be
  // destroyed first. The lock at the end is released before that, too.
  std::mutex mutex;
  std::vector<int> waits;
  AdServer s([&](ServerOptions& o) {
    o.adLatencyMs = 1500;
    o.adFillRate = 0.5;
    // The hook notes the wait and returns at once, so six answers of 1500 ms do not cost the test
    // nine seconds.
    o.adWait = [&](int ms) {
      std::lock_guard lock(mutex);
      waits.push_back(ms);
    };
  });
  for (int i = 0; i < 6; ++i) s.Ad("interstitial");
  s.Get("/v1/ads/popup?unit=u");
  s.Get("/v1/consent/form");
  std::lock_guard lock(mutex);
  EXPECT_EQ(waits, std::vector<int>(6, 1500)) << "filled and no-fill answers wait; refusals and other routes do not";
}

TEST(AdRoutes, AServerRefusesToStartWithSettingsOutOfRange) {
  // NaN has its own case because it is neither below 0 nor above 1, so a plain check of both
  // bounds would let it through. The latency case is one past the limit of 60'000 ms.
  const std::vector<std::pair<const char*, std::function<void(ServerOptions&)>>> cases = {
      {"fill rate over 1", [](ServerOptions& o) { o.adFillRate = 1.5; }},
      {"negative fill rate", [](ServerOptions& o) { o.adFillRate = -0.1; }},
      {"fill rate not a number", [](ServerOptions& o) { o.adFillRate = std::numeric_limits<double>::quiet_NaN(); }},
      {"negative latency", [](ServerOptions& o) { o.adLatencyMs = -1; }},
      {"latency over a minute", [](ServerOptions& o) { o.adLatencyMs = 60'001; }},
      {"unknown consent region", [](ServerOptions& o) { o.consentRegion = "moon"; }},
  };
  for (const auto& [name, adjust] : cases) {
    ServerOptions options;
    options.port = 0;
    adjust(options);
    // Built directly because AdServer throws when Start fails, and here the failure and its
    // message are what is checked.
    ServicesServer server(options);
    std::string error;
    EXPECT_FALSE(server.Start(error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    EXPECT_FALSE(server.IsRunning()) << name;
  }
}

TEST(ConsentRoutes, AnswersForTheServersRegionUnlessADebugGeographyOverrides) {
  struct Case {
    const char* region;
    int debugGeography;
    bool required;
    const char* answered;
  };
  // A debug geography of 0 keeps the server's region, 1 forces eea and 2 forces other. So a server
  // in other that gets 1 answers eea and requires consent.
  const Case cases[] = {
      {"eea", 0, true, "eea"},   {"eea", 1, true, "eea"},   {"eea", 2, false, "other"},
      {"other", 0, false, "other"}, {"other", 1, true, "eea"}, {"other", 2, false, "other"},
  };
  for (const Case& c : cases) {
    AdServer s([&c](ServerOptions& o) { o.consentRegion = c.region; });
    json request = {{"appId", "airhockey"}, {"underAgeOfConsent", false}, {"debugGeography", c.debugGeography}};
    auto res = s.client->Post("/v1/consent/info", request.dump(), "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    api::Result<api::ConsentInfoResponse> info = api::ParseRecord<api::ConsentInfoResponse>(res->body);
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_EQ(info->consentRequired, c.required) << c.region << " " << c.debugGeography;
    EXPECT_EQ(info->formAvailable, c.required) << c.region << " " << c.debugGeography;
    EXPECT_EQ(info->region, c.answered) << c.region << " " << c.debugGeography;
  }
  AdServer s;
  auto refused = s.client->Post("/v1/consent/info", R"({"debugGeography":3})", "application/json");
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(CodeOf(refused), static_cast<int>(ErrorCode::InvalidField));
}

TEST(ConsentRoutes, TheFormIsTheGamesOwnTextWithBothAnswers) {
  AdServer s;
  auto res = s.Get("/v1/consent/form");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  api::Result<api::ConsentFormRecord> form = api::ParseRecord<api::ConsentFormRecord>(res->body);
  ASSERT_TRUE(form) << form.error().message;
  // The title and labels are matched word for word, while the body only has to mention ads and
  // reports.
  EXPECT_EQ(form->title, "Your privacy");
  EXPECT_EQ(form->consentLabel, "Consent");
  EXPECT_EQ(form->refuseLabel, "Do not consent");
  EXPECT_NE(form->body.find("ads"), std::string::npos);
  EXPECT_NE(form->body.find("reports"), std::string::npos);
}

}  // namespace
}  // namespace services::server
