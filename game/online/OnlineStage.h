#pragma once

#include <vector>

#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/Ref.h"

// The online table and its interface share the game scene with the offline match: while a
// network game is live the online nodes are shown and the offline ones put away, and after it
// each offline node is left as it was before.
class OnlineStage : public engine::Component {
  ENGINE_COMPONENT(OnlineStage)

 public:
  void Reflect(engine::Reflector& r) override;

  void Show(bool live);
  bool Live() const { return live_; }

  // Shown only while the network game is live.
  std::vector<engine::Ref<engine::GameObject>> online;
  // Put away meanwhile.
  std::vector<engine::Ref<engine::GameObject>> offline;

 private:
  bool live_ = false;
  std::vector<bool> offlineWasActive_;
};
