#pragma once

#include "engine/object/Ref.h"
#include "engine/ui/Text.h"
#include "game/frames/View.h"

// The calendar's list: one item per day of the cycle, and the time left of today.
class DailyRewardView : public View {
  ENGINE_COMPONENT(DailyRewardView)

 public:
  void Reflect(engine::Reflector& r) override;
  std::optional<std::vector<std::any>> GetData() override;
  void Update() override;
  // Every item drawn again: after a claim, and when a new day begins while it shows.
  void Refresh();

  engine::Ref<engine::Text> text;

 private:
  int32_t shownDay_ = 0;
};
