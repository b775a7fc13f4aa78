#pragma once

#include <cstdint>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/ui/WorldText.h"

// A board piece the puck wears down: every touch takes `hpHit` off and the counter pops.
class CenterTakeHit : public engine::Component {
  ENGINE_COMPONENT(CenterTakeHit)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  int32_t hpMax = 100;
  int32_t hpHit = 10;
  engine::Ref<engine::WorldText> hpView;
  int32_t currentHp = 100;

 private:
  void Show();
};
