/*
 * Loads the reward calendar, works out which day of the cycle it is and keeps the start of the
 * cycle in the player's store. Instance reads the asset through Reflect, which builds the reward
 * objects, and then Initialize stores a start if there is none and ties each reward to its index.
 * The day and the time left are not cached: both are computed from the clock and the stored start
 * at each call, so they follow the clock without an update step.
 */
#include "game/rewards/DailyRewards.h"

#include <cmath>
#include <limits>

#include "engine/log/Log.h"
#include "game/core/CachedAsset.h"
#include "game/core/GameSession.h"
#include "game/core/IPlayerPrefs.h"
#include "game/rewards/CoinDailyReward.h"
#include "game/rewards/DailyRewardEntry.h"

namespace {

// A new kind of reward needs a branch here, and one in EntryOf to write its own fields back; null
// marks an unknown type.
std::unique_ptr<DailyReward> MakeReward(const DailyRewardEntry& entry) {
  if (entry.type == "CoinDailyReward") {
    auto reward = std::make_unique<CoinDailyReward>();
    reward->coin = entry.coin;
    return reward;
  }
  return nullptr;
}

// The type is left at the entry's default, "CoinDailyReward", which is the one kind MakeReward
// builds.
DailyRewardEntry EntryOf(const DailyReward& reward) {
  DailyRewardEntry entry;
  entry.id = reward.id;
  entry.sprite = reward.sprite;
  entry.description = reward.description;
  if (const auto* coins = dynamic_cast<const CoinDailyReward*>(&reward)) entry.coin = coins->coin;
  return entry;
}

}  // namespace

DailyRewards* DailyRewards::Instance() {
  struct Box {
    std::unique_ptr<DailyRewards> value;
  };
  // The box belongs to the current session, so a new session loads its own calendar. A failed load
  // leaves the box empty, and the next call tries again.
  Box& box = GameSession::Current().Get<Box>();
  if (box.value) return box.value.get();
  std::shared_ptr<const nlohmann::json> document = LoadGameAsset("DailyRewards");
  if (!document) return nullptr;
  auto loaded = std::make_unique<DailyRewards>();
  std::vector<engine::PendingRef> refs;
  engine::ReadFields(*loaded, *document, "DailyRewards", "DailyRewards", refs);
  box.value = std::move(loaded);
  box.value->Initialize();
  return box.value.get();
}

void DailyRewards::Reflect(engine::Reflector& r) {
  std::vector<DailyRewardEntry> entries;
  // Writing turns the rewards back into plain entries and returns early, so the rebuilding below
  // happens only on reading.
  if (!r.IsReading()) {
    for (const auto& reward : dailyRewards) entries.push_back(EntryOf(*reward));
    r.Field("dailyRewards", entries);
    return;
  }
  r.Field("dailyRewards", entries);
  dailyRewards.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::unique_ptr<DailyReward> reward = MakeReward(entries[i]);
    if (!reward) {
      // A day left out would move every later day; the calendar stops before it instead.
      engine::Log::Error("DailyRewards: day {} is of unknown type '{}'; the calendar ends before it", i, entries[i].type);
      break;
    }
    reward->id = entries[i].id;
    reward->sprite = entries[i].sprite;
    reward->description = entries[i].description;
    dailyRewards.push_back(std::move(reward));
  }
}

DailyRewards::TimePoint DailyRewards::FirstDay() const {
  if (!IPlayerPrefs::HasKey(FIRST_DAY)) return Now();
  std::string stored = IPlayerPrefs::GetString(FIRST_DAY, "");
  if (!stored.empty()) {
    if (auto parsed = GameClock::ParseRoundTrip(stored)) return *parsed;
  }
  engine::Log::Warning("DailyRewards: '{}' holds no date; counting from now", FIRST_DAY);
  return Now();
}

void DailyRewards::SetFirstDay(TimePoint value) const { IPlayerPrefs::SetString(FIRST_DAY, GameClock::FormatRoundTrip(value)); }

int32_t DailyRewards::DayOffset() const {
  double hours = std::chrono::duration<double, std::ratio<3600>>(Now() - FirstDay()).count();
  // A clock years off must not overflow the day count; it saturates instead.
  constexpr double kMax = static_cast<double>(std::numeric_limits<int32_t>::max());
  constexpr double kMin = static_cast<double>(std::numeric_limits<int32_t>::min());
  // The fraction of an hour is dropped first, then the division by 24 drops the rest: 47.9 hours
  // become 47 and give day 1, and -30 hours give day -1.
  int32_t wholeHours = static_cast<int32_t>(std::trunc(std::fmax(kMin, std::fmin(kMax, hours))));
  return wholeHours / 24;
}

DailyRewards::Duration DailyRewards::TimeOffset() const {
  using std::chrono::hours;
  Duration elapsed = Now() - FirstDay();
  // Takes the whole days off the elapsed time and the remainder off 24 hours: 30 hours in, the day
  // is 1, 6 hours of it are gone and 18 are left.
  return Duration(hours(24)) - (elapsed - Duration(hours(24) * DayOffset()));
}

void DailyRewards::Initialize() {
  if (!IPlayerPrefs::HasKey(FIRST_DAY)) SetFirstDay(Now());
  // The index is part of the store key of the claim, so reordering the authored days moves saved
  // claims to other rewards. Until this runs a reward has no calendar and is never active.
  for (std::size_t i = 0; i < dailyRewards.size(); ++i) dailyRewards[i]->Initialize(this, static_cast<int32_t>(i));
  if (DayOffset() >= RewardCount() - 1) Reset();
}

void DailyRewards::Reset() const {
  IPlayerPrefs::DeleteKey(FIRST_DAY);
  for (const auto& reward : dailyRewards) reward->Reset();
}
