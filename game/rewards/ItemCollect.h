#pragma once

#include <string>

#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/routine/Routine.h"

class Collector;

// One reward of a collect burst: it waits a moment, so a burst does not move as one, then flies
// straight to its target and reports its arrival to the collector.
class ItemCollect : public engine::Component {
  ENGINE_COMPONENT(ItemCollect)

 public:
  static constexpr double kMaxDelay = 0.5;     // seconds before it sets off, at most
  static constexpr float kArrival = 0.1f;      // world units from the target that count as there

  void Reflect(engine::Reflector& r) override;

  // Shows `icon` (the collector's iconDefault when empty) at the sprite's own size and sets off
  // for `target`.
  void Initialize(Collector* owner, const std::string& iconName, engine::Vector3 destination);

  engine::Ref<engine::SpriteRenderer> image;
  engine::Ref<Collector> collector;
  std::string icon;
  engine::Vector3 target;

 private:
  engine::Routine MoveTo();

  engine::RoutineHandle moving_;
};
