/*
 * Feeds the calendar's days to the list and keeps its countdown running. GetData passes raw
 * pointers to rewards the calendar owns and notes the day it saw; Update compares that day with
 * the current one and redraws the items only when it has changed.
 */
#include "game/rewards/DailyRewardView.h"

#include <cstdio>

#include "engine/assets/Reflect.h"
#include "game/rewards/DailyRewardItem.h"
#include "game/rewards/DailyRewards.h"

namespace {

// The standard time-span text: [-][d.]hh:mm:ss[.fffffff].
std::string TimeSpanText(GameClock::Ticks span) {
  // Ticks are ten-millionths of a second. For example, 900,005,000,000 ticks are 90,000.5 seconds:
  // one day, 3,600 seconds over and a fraction of 5,000,000, which gives "1.01:00:00.5000000". The
  // day part and the fraction are left out when zero.
  const bool negative = span.count() < 0;
  int64_t ticks = negative ? -span.count() : span.count();
  const int64_t perSecond = 10'000'000;
  int64_t seconds = ticks / perSecond;
  const int64_t fraction = ticks % perSecond;
  const int64_t days = seconds / 86400;
  seconds %= 86400;
  char text[64];
  int written = std::snprintf(text, sizeof text, "%s", negative ? "-" : "");
  if (days > 0) written += std::snprintf(text + written, sizeof text - written, "%lld.", static_cast<long long>(days));
  written += std::snprintf(text + written, sizeof text - written, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                           static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  if (fraction != 0) std::snprintf(text + written, sizeof text - written, ".%07lld", static_cast<long long>(fraction));
  return text;
}

}  // namespace

void DailyRewardView::Reflect(engine::Reflector& r) {
  View::Reflect(r);
  r.Field("text", text);
}

std::optional<std::vector<std::any>> DailyRewardView::GetData() {
  DailyRewards* calendar = DailyRewards::Instance();
  if (calendar == nullptr) return std::nullopt;
  shownDay_ = calendar->DayOffset();
  std::vector<std::any> days;
  for (const auto& reward : calendar->dailyRewards) days.emplace_back(reward.get());
  return days;
}

void DailyRewardView::Update() {
  DailyRewards* calendar = DailyRewards::Instance();
  if (calendar == nullptr) return;
  if (text) text->text = TimeSpanText(calendar->TimeOffset());
  // The countdown text changes on each update, but the items depend only on the day, so they are
  // left alone until it moves.
  if (calendar->DayOffset() != shownDay_) {
    shownDay_ = calendar->DayOffset();
    Refresh();
  }
}

void DailyRewardView::Refresh() {
  for (const engine::Ref<Item>& item : items) {
    if (auto* day = dynamic_cast<DailyRewardItem*>(item.Get())) day->Refresh();
  }
}
