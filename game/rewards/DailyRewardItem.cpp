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
#include "game/hud/CoinUI.h"
#include "game/rewards/CoinDailyReward.h"
#include "game/rewards/DailyRewardPopup.h"
#include "game/rewards/DailyRewardView.h"
#include "game/rewards/DailyRewards.h"

namespace {

const engine::Color kToday{1.0f, 0.0f, 0.0f, 1.0f};
const engine::Color kOtherDay{1.0f, 1.0f, 1.0f, 1.0f};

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
  if (const auto* reward = std::any_cast<DailyReward*>(&data)) dailyReward = *reward;
  Refresh();
}

void DailyRewardItem::Refresh() {
  if (dailyReward == nullptr) return;
  const bool active = dailyReward->Active();
  if (text) text->text = std::to_string(dailyReward->Index);
  if (image) image->color = active ? kToday : kOtherDay;
  if (dayText) dayText->text = "DAY " + std::to_string(dailyReward->Index);
  if (coinText) coinText->text = "+" + std::to_string(CoinsOf(dailyReward));
  const int32_t today = dailyReward->dailyRewards != nullptr ? dailyReward->dailyRewards->DayOffset() : 0;
  const char* label = active                           ? "CLAIM"
                      : dailyReward->GotReward()       ? "GOT"
                      : dailyReward->Index < today     ? "MISSED"
                                                       : "";
  if (stateText) stateText->text = label;
  if (state) state->SetActive(*label != '\0');
  if (auto* look = state ? state->GetComponent<engine::Image>() : nullptr) {
    look->color = active ? engine::Color{0.0f, 0.9f, 1.0f, 1.0f} : engine::Color{0.16f, 0.19f, 0.44f, 1.0f};
  }
  if (stateText) stateText->color = active ? engine::Color{0.02f, 0.03f, 0.1f, 1.0f} : engine::Color{0.54f, 0.58f, 0.79f, 1.0f};
}

void DailyRewardItem::Get() {
  if (dailyReward == nullptr || !dailyReward->Active()) return;
  const int32_t coins = CoinsOf(dailyReward);
  // The counter holds the coins back until they have flown in from this day.
  CoinUI* counter = nullptr;
  if (auto* popup = DailyRewardPopup::Instance()) counter = popup->coins.Get();
  if (counter != nullptr) counter->HoldBack(coins);
  dailyReward->Get();
  if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayCoinSound();
  if (counter != nullptr) {
    engine::Vector3 from = transform().Position();
    if (auto* camera = engine::Camera::Main(app())) {
      if (const auto* rect = gameObject().GetComponent<engine::RectTransform>()) {
        engine::ScreenRect r = rect->ScreenBounds();
        engine::Vector3 world = camera->ScreenToWorldPoint({r.x + 0.5f * r.width, r.y + 0.5f * r.height, 0.0f});
        from = {world.x, world.y, 0.0f};
      }
    }
    counter->Earn(coins, from);
  }
  if (auto* list = dynamic_cast<DailyRewardView*>(view.Get())) {
    list->Refresh();
  } else {
    Refresh();
  }
}
