/*
 * Verifies the shipped catalogue of skins, boards and settings, and the rules for owning, wearing
 * and drawing from it. Ownership and the skin in use are kept in the player preferences under keys
 * built from the skin's id, so the tests change a skin and then read the result back from the
 * preferences or the catalogue. The catalogue is loaded through the application, which therefore
 * has to exist first.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/assets/Resources.h"
#include "game/core/GameResource.h"
#include "game/core/IPlayerPrefs.h"
#include "game/core/Settings.h"
#include "support/GameTestSupport.h"

namespace {

TEST(GameResource, TheAuthoredCatalogue) {
  gametest::GameApp g;
  GameResource* r = GameResource::Instance();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r, GameResource::Instance()) << "loaded once";
  // These numbers repeat authored data, so changing the catalogue means changing them too.
  EXPECT_EQ(r->winScore, 7);
  EXPECT_EQ(r->videoBonus, 3);
  EXPECT_EQ(r->bots.size(), 5u);
  EXPECT_GE(r->boards.size(), 4u);
  EXPECT_FALSE(r->traps.empty());

  // Generic because pucks and paddles are separate types. A failed ASSERT leaves only this lambda,
  // but it does protect the access to skins[0] below.
  auto checkPrices = [](const auto& skins, const char* kind) {
    ASSERT_GE(skins.size(), 8u) << kind;
    EXPECT_EQ(skins[0].cost, 0) << kind << ": the starter skin is free";
    std::set<std::string> ids;
    for (std::size_t i = 0; i < skins.size(); ++i) {
      EXPECT_TRUE(ids.insert(skins[i].id).second) << kind << " id " << skins[i].id << " is unique";
      if (i > 0) {
        // Strictly rising: two neighbours at the same price fail.
        EXPECT_GT(skins[i].cost, skins[i - 1].cost) << kind << " prices rise along the shop";
      }
    }
    EXPECT_GE(skins.back().cost, 200) << kind;
  };
  checkPrices(r->ballDatas, "puck");
  checkPrices(r->joystickDatas, "paddle");
  // Every look the catalogue names is there to draw.
  for (const auto& b : r->ballDatas) EXPECT_TRUE(engine::Resources::Of(*g.app).Exists(b.icon)) << b.icon;
  for (const auto& j : r->joystickDatas) EXPECT_TRUE(engine::Resources::Of(*g.app).Exists(j.sprite)) << j.sprite;
}

class SkinTest : public ::testing::Test {
 protected:
  // Must stay above r, because members are built in order and r needs the running application.
  gametest::GameApp g;
  GameResource* r = GameResource::Instance();
};

TEST_F(SkinTest, AFreshInstallUnlocksThenUsesEachStarterSkin) {
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->CurrentBallData(), nullptr);
  gametest::EventLog events({EventKey::UNLOCK_JOYSTICK, EventKey::USE_JOYSTICK, EventKey::UNLOCK_BALL, EventKey::USE_BALL});
  r->Initialize();
  // The order is part of the contract: the paddle comes before the puck, and each skin is unlocked
  // before it is used.
  EXPECT_EQ(events.Keys(), (std::vector<EventKey>{EventKey::UNLOCK_JOYSTICK, EventKey::USE_JOYSTICK,
                                                  EventKey::UNLOCK_BALL, EventKey::USE_BALL}));
  EXPECT_EQ(r->CurrentBallData(), &r->ballDatas[0]);
  EXPECT_EQ(r->CurrentJoystickData(), &r->joystickDatas[0]);
  EXPECT_EQ(IPlayerPrefs::GetString("USED_BALL"), r->ballDatas[0].id);
  EXPECT_EQ(IPlayerPrefs::GetInt("UNLOCKED_JOYSTICK" + r->joystickDatas[0].id), 1);

  events.entries.clear();
  r->Initialize();
  EXPECT_TRUE(events.entries.empty()) << "a skin in use stays in use";
}

TEST_F(SkinTest, OwnershipIsTheStoredFlagOrAZeroPrice) {
  ASSERT_NE(r, nullptr);
  const BallData& free = r->ballDatas[0];
  const BallData& paid = r->ballDatas[3];
  EXPECT_TRUE(free.Unlocked());
  // The free skin counts as unlocked through its price alone, without anything being stored.
  EXPECT_FALSE(IPlayerPrefs::HasKey(free.UNLOCKED_KEY()));
  EXPECT_FALSE(paid.Unlocked());
  EXPECT_EQ(paid.UNLOCKED_KEY(), "UNLOCKED_BALL" + paid.id);

  // Wearing is not owning: the shop enforces that.
  paid.Use();
  EXPECT_TRUE(paid.Used());
  EXPECT_FALSE(paid.Unlocked());
  // Only one puck is in use at a time, so using the paid one ends the use of the free one.
  EXPECT_FALSE(free.Used());

  paid.SetUnlocked(true);
  EXPECT_TRUE(paid.Unlocked());
  // The copy keeps the id and so reads the same stored flag; the new price of 9999 plays no part.
  BallData repriced = paid;
  repriced.cost = 9999;
  EXPECT_TRUE(repriced.Unlocked()) << "a bought skin stays owned";
}

TEST_F(SkinTest, TwoSkinsWithOneIdResolveToTheFirst) {
  // The skin in use is remembered by id, so both twins match. The search runs from the front and
  // returns index 0, although index 1 was the one used.
  GameResource local;
  local.ballDatas.resize(2);
  local.ballDatas[0].id = local.ballDatas[1].id = "twin";
  local.ballDatas[1].cost = 10;
  local.ballDatas[1].Use();
  EXPECT_EQ(local.CurrentBallData(), &local.ballDatas[0]);
}

TEST_F(SkinTest, OneAndTwoPlayerMatchesAlwaysUseTheDefaultBoard) {
  ASSERT_NE(r, nullptr);
  for (Settings::GameMode mode : {Settings::GameMode::OnePlayer, Settings::GameMode::TwoPlayer}) {
    Settings::SetGameMode(mode);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(r->CurrentBoard(), r->boards[0]);
  }
  Settings::SetGameMode(Settings::GameMode::Challenge);
  std::set<std::string> seen;
  // With four boards drawn evenly, the chance of missing one in 200 draws is about 4 * 0.75^200,
  // far too small to matter.
  for (int i = 0; i < 200; ++i) seen.insert(r->CurrentBoard());
  EXPECT_EQ(seen.size(), r->boards.size()) << "a challenge draws from every board";
  EXPECT_EQ(r->BoardDefault(), r->boards[0]);
}

}  // namespace
