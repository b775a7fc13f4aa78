/*
 * Tests a burst of collectible items in a running game scene. Collector::Create puts items into
 * itemCollects, running frames carries them to the target, and each arrival calls OnStep until the
 * last one also brings OnComplete. The fixture hooks both callbacks to counters, so a test creates
 * items, runs frames and compares the counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/render/SpriteRenderer.h"
#include "game/rewards/Collector.h"
#include "game/rewards/ItemCollect.h"
#include "../match/MatchTestSupport.h"

namespace {

// The game scene's collector, counting what it reports.
class Collect : public ::testing::Test {
 protected:
  void SetUp() override {
    collector = Collector::Instance();
    ASSERT_NE(collector, nullptr);
    collector->OnStep = [this] { ++steps; };
    collector->OnComplete = [this] {
      ++completes;
      // Keeps the step count as it stood when completion was reported, so an OnComplete sent
      // before the last OnStep would show as 9 instead of 10.
      stepsAtComplete = steps;
    };
  }
  // Frames until the burst is over, a generous bound short of forever.
  void RunUntilComplete() {
    for (int i = 0; i < 600 && completes == 0; ++i) m.Frames(1);
  }

  gametest::MatchApp m;
  Collector* collector = nullptr;
  int steps = 0;
  int completes = 0;
  int stepsAtComplete = -1;
  engine::Vector3 purse{1.5f, 4.0f, 0.0f};
};

TEST_F(Collect, ABurstIsCappedAndEndsWhenTheLastItemArrives) {
  EXPECT_EQ(collector->CountMax, 10) << "as the scene authors it";
  EXPECT_EQ(collector->gameObject().Name(), "Collector");
  collector->CountMax = 10;
  collector->Create(purse, "", 12);
  ASSERT_EQ(collector->itemCollects.size(), 10u);

  engine::Vector3 low = Collector::BottomLeft();
  engine::Vector3 high = Collector::UpRight();
  ASSERT_LT(low.x, high.x);
  ASSERT_LT(low.y, high.y);
  // A copy, because the collector's own list is empty once the items have arrived. The refs in the
  // copy turn false when their items are destroyed, which is checked at the end.
  std::vector<engine::Ref<ItemCollect>> items = collector->itemCollects;
  for (const auto& item : items) {
    ASSERT_TRUE(item);
    engine::Vector3 at = item->transform().Position();
    EXPECT_GE(at.x, low.x);
    EXPECT_LE(at.x, high.x);
    EXPECT_GE(at.y, low.y);
    EXPECT_LE(at.y, high.y);
    EXPECT_EQ(at.z, 0.0f);
    EXPECT_TRUE(item->gameObject().ActiveInHierarchy());
    EXPECT_TRUE(item->transform().IsChildOf(collector->transform()));
    ASSERT_TRUE(item->image);
    EXPECT_EQ(item->image->sprite, collector->iconDefault) << "an item without an icon shows the default";
  }

  RunUntilComplete();
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(stepsAtComplete, 10) << "complete only after the last arrival";
  EXPECT_TRUE(collector->itemCollects.empty());
  m.Frames(1);
  for (const auto& item : items) EXPECT_FALSE(item) << "an arrived item is gone";
  m.Frames(30);
  EXPECT_EQ(completes, 1);
}

TEST_F(Collect, NothingFliesForANegativeCountOrNoRoom) {
  struct Case {
    int32_t count;
    int32_t countMax;
  };
  // The smaller number of each pair is zero or less: -1, 0, 0 and -3 in turn, so Create must make
  // no item.
  for (const Case& c : {Case{-1, 10}, Case{0, 10}, Case{5, 0}, Case{5, -3}}) {
    collector->CountMax = c.countMax;
    collector->Create(purse, "", c.count);
    EXPECT_TRUE(collector->itemCollects.empty()) << c.count << " of at most " << c.countMax;
  }
  m.Frames(5);
  EXPECT_EQ(steps, 0);
  // An empty burst does not report completion either, so a caller cannot wait for OnComplete after
  // one.
  EXPECT_EQ(completes, 0);
}

TEST_F(Collect, OneItemFliesFromItsStartToTheTarget) {
  engine::Vector3 from{-2.0f, -3.0f, 0.0f};
  collector->Create(from, purse, "sprites/Puck_Gold");
  ASSERT_EQ(collector->itemCollects.size(), 1u);
  engine::Ref<ItemCollect> item = collector->itemCollects[0];
  EXPECT_EQ(item->transform().Position().x, from.x);
  EXPECT_EQ(item->transform().Position().y, from.y);
  EXPECT_EQ(item->image->sprite, "sprites/Puck_Gold");

  // It never passes the target on the way: each frame brings it closer or leaves it there.
  float last = engine::Vector3::Distance(from, purse);
  for (int i = 0; i < 600 && completes == 0; ++i) {
    m.Frames(1);
    // The item may be destroyed in the frame it arrives, so the ref is checked before its position
    // is read.
    if (!item) break;
    float distance = engine::Vector3::Distance(item->transform().Position(), purse);
    EXPECT_LE(distance, last);
    last = distance;
  }
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(completes, 1);
  // last holds the distance from the final frame in which the item still existed, so it shows the
  // item came within kArrival before it went.
  EXPECT_LE(last, ItemCollect::kArrival);
}

}  // namespace
