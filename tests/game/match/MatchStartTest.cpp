#include <gtest/gtest.h>

#include <memory>

#include "game/ads/Media.h"
#include "MatchTestSupport.h"

namespace {

// A banner network that counts what it is asked for.
class CountingBanner : public Ads {
 public:
  CountingBanner() : Ads("test-banner", Ads::Type::Banner) {}
  void Initialize() override {}
  void Show(std::function<void()>, std::function<void()>) override { ++shown; }
  void Destroy() override {}
  void Hide() override {}
  void Request() override {}
  bool IsLoaded() override { return true; }
  int shown = 0;
};

TEST(MatchStart, EveryMatchAsksForTheTopBanner) {
  gametest::MatchApp m;
  auto banner = std::make_shared<CountingBanner>();
  // The scene's own banner adapter stands aside for one that counts.
  Media::adss().clear();
  Media::adss().push_back(banner);
  for (Settings::GameMode mode :
       {Settings::GameMode::OnePlayer, Settings::GameMode::TwoPlayer, Settings::GameMode::Challenge}) {
    int before = banner->shown;
    m.Start(mode);
    EXPECT_EQ(banner->shown, before + 1) << static_cast<int>(mode);
  }
  Media::adss().clear();
}

}  // namespace
