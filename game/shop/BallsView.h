#pragma once

#include "game/frames/View.h"

// The puck shop's list: one BallItem per puck skin of the catalogue, in shop order.
class BallsView : public View {
  ENGINE_COMPONENT(BallsView)

 public:
  std::optional<std::vector<std::any>> GetData() override;
};
