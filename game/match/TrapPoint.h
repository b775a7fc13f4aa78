#pragma once

#include <optional>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "game/core/TrapData.h"

// One trap place of the field; holds at most one trap.
class TrapPoint : public engine::Component {
  ENGINE_COMPONENT(TrapPoint)

 public:
  void Reflect(engine::Reflector& r) override;
  // Replaces the trap here with a fresh one of `trap`'s kind, or clears the place.
  void GenTrap(const TrapData* trap);

  TrapData::Position position = TrapData::Position::Top;
  std::optional<TrapData> trapData;
  engine::Ref<engine::GameObject> trapObject;
};
