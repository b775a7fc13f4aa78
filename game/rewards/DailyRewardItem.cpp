/*
 * Draws one calendar day and carries out its claim. UpdateUI takes the reward the list hands over
 * and Refresh turns its state into texts, colour and button. The item keeps no claim state of its
 * own: Refresh asks the reward and the calendar again each time, so it can be called whenever
 * either may have changed. Get pays through the reward, then starts the coin flight and redraws.
 */
#include "game/rewards/DailyRewardItem.h"

#include <string>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/core/IPlayerPrefs.h"
#include "game/feedback/SoundManager.h"
#include "game/frames/View.h"
#include "game/frames/WorldPointOf.h"
#include "game/hud/CoinUI.h"
#include "game/rewards/CoinDailyReward.h"
#include "game/rewards/DailyRewardPopup.h"
#include "game/rewards/DailyRewardView.h"
#include "game/rewards/DailyRewards.h"

namespace {

const engine::Color kToday{1.0f, 0.0f, 0.0f, 1.0f};
const engine::Color kOtherDay{1.0f, 1.0f, 1.0f, 1.0f};

// A reward of another kind counts as 0 coins, both in the "+" label and in the flight.
int32_t CoinsOf(const DailyReward* reward) {
  const auto* coins = dynamic_cast<const CoinDailyReward*>(reward);
  return coins != nullptr ? coins->coin : 0;
}

}  // namespace

void DailyRewardItem::Reflect(engine::Reflector& r) {
  r.Field("text", text);
  r.Field("image", image);
  r.Field("dayText", dayText);
  r.Field("coinText", coinText);
  r.Field("state", state);
  r.Field("stateText", stateText);
  r.Handler("Get", [this] { Get(); });
}

void DailyRewardItem::UpdateUI(View& owner, const std::any& data) {
  Item::UpdateUI(owner, data);
  // The cast matches only a value stored as exactly DailyReward*, which is what
  // DailyRewardView::GetData puts in; with anything else the item keeps the reward it had.
  if (const auto* reward = std::any_cast<DailyReward*>(&data)) dailyReward = *reward;
  Refresh();
}

void DailyRewardItem::Refresh() {
  if (dailyReward == nullptr) return;
  const bool active = dailyReward->Active();
  const int32_t index = dailyReward->Index;
  const int32_t today = dailyReward->dailyRewards != nullptr ? dailyReward->dailyRewards->DayOffset() : 0;
  // Days as a player counts them, from 1.
  if (text) text->text = std::to_string(index + 1);
  if (image) image->color = active ? kToday : kOtherDay;
  if (dayText) {
    // The order matters: a claimed day must be caught before the test for past days, or it would
    // read MISSED. With today at 2, an unclaimed day 1 reads MISSED, day 3 TOMORROW and day 5 "IN
    // 3 DAYS".
    dayText->text = active                     ? "TODAY"
                    : dailyReward->GotReward() ? "CLAIMED"
                    : index < today            ? "MISSED"
                    : index == today + 1       ? "TOMORROW"
                                               : "IN " + std::to_string(index - today) + " DAYS";
  }
  if (coinText) coinText->text = "+" + std::to_string(CoinsOf(dailyReward));
  if (stateText) stateText->text = "CLAIM";
  if (state) state->SetActive(active);
}

void DailyRewardItem::Get() {
  if (dailyReward == nullptr || !dailyReward->Active()) return;
  const int32_t coins = CoinsOf(dailyReward);
  // The counter holds the coins back until they have flown in from this day.
  CoinUI* counter = nullptr;
  if (auto* popup = DailyRewardPopup::Instance()) counter = popup->coins.Get();
  // This has to come before the reward pays, or the counter could show the new total before the
  // coins arrive. Without a counter the claim still pays, just with no flight.
  if (counter != nullptr) counter->HoldBack(coins);
  dailyReward->Get();
  if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayCoinSound();
  if (counter != nullptr) {
    counter->Earn(coins, WorldPointOf(app(), gameObject()));
  }
  if (auto* list = dynamic_cast<DailyRewardView*>(view.Get())) {
    list->Refresh();
  } else {
    Refresh();
  }
}
