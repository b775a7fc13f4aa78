#pragma once

#include "game/frames/View.h"

// The paddle shop's list: one JoystickItem per paddle skin of the catalogue, in shop order.
class JoysticksView : public View {
  ENGINE_COMPONENT(JoysticksView)

 public:
  std::optional<std::vector<std::any>> GetData() override;
};
