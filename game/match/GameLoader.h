#pragma once

#include <string>
#include <vector>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

class BaseMove;
class TrapPoint;

// Places the board, the challenge traps and the second paddle of a match.
class GameLoader : public engine::Component {
  ENGINE_COMPONENT(GameLoader)

 public:
  void Reflect(engine::Reflector& r) override;

  // The catalogue's board for the current mode.
  void GenBoard();
  void GenBoard(const std::string& boardTemplate);
  // One entry per trap place, in place order: a catalogue trap index, or negative for none.
  void GenTrap(const std::vector<int32_t>& trapsIndex);
  // The second paddle for the mode, difficulty and level, as a new top-level object at its
  // template's own position; nullptr when the mode has none.
  BaseMove* GetBot();
  // The template index GetBot takes from a list of `count` templates.
  static int BotIndex(int count);
  const std::vector<std::string>& Bots() const;

  engine::Ref<engine::Transform> bg;
  std::vector<engine::Ref<TrapPoint>> trapPoints;
  engine::Ref<engine::GameObject> board;
};
