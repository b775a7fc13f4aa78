#pragma once

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/ui/Text.h"
#include "game/lobby/Callback.h"

class PlayerControlNetwork;

// One seat's score label in an online match: the goals that seat has conceded so far, redrawn
// on every peer as the replicated score changes.
class ScoreNetworkUI : public engine::Component {
  ENGINE_COMPONENT(ScoreNetworkUI)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnDestroy() override;

  // Binds the label to its seat's paddle and shows the current count.
  void Initialize(PlayerControlNetwork& player);
  void OnScoreChanged() { Refresh(); }

  engine::Ref<engine::Text> score;
  engine::Ref<PlayerControlNetwork> playerControlNetwork;

 private:
  void Refresh();

  Callback<>::Token listener_ = 0;
};
