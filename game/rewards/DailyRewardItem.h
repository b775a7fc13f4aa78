#pragma once

#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/frames/Item.h"

class DailyReward;

// One day of the calendar: its number (counted from 1, as a player counts days), its coins,
// and whether it is today's to claim (its mark red, a CLAIM button), claimed, missed or still
// to come. Tapping today's claims it and flies its coins into the window's purse.
class DailyRewardItem : public Item {
  ENGINE_COMPONENT(DailyRewardItem)

 public:
  void Reflect(engine::Reflector& r) override;
  void UpdateUI(View& view, const std::any& data) override;
  void Refresh();
  void Get();

  engine::Ref<engine::Text> text;
  engine::Ref<engine::Image> image;
  DailyReward* dailyReward = nullptr;  // owned by the calendar, which outlives every screen
  engine::Ref<engine::Text> dayText;
  engine::Ref<engine::Text> coinText;
  engine::Ref<engine::GameObject> state;
  engine::Ref<engine::Text> stateText;
};
