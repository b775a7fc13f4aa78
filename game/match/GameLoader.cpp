/*
 * Instantiates the pieces of a match from catalogue templates: the board, the traps and the second
 * paddle. The board is remembered so that the next one replaces it, whereas the paddle is handed
 * to the caller and not kept here. Without a catalogue nothing is built, and GetBot returns null
 * because BotIndex gives -1 for an empty list.
 */
#include "game/match/GameLoader.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/object/Scene.h"
#include "game/core/GameResource.h"
#include "game/core/Settings.h"
#include "game/match/BaseMove.h"
#include "game/match/TrapPoint.h"

void GameLoader::Reflect(engine::Reflector& r) {
  r.Field("bg", bg);
  r.Field("trapPoints", trapPoints);
}

void GameLoader::GenBoard() {
  if (GameResource* catalogue = GameResource::Instance()) GenBoard(catalogue->CurrentBoard());
}

void GameLoader::GenBoard(const std::string& boardTemplate) {
  if (board) engine::Destroy(*board);
  // Cleared before the new board is made, so a failed Instantiate leaves the reference empty
  // rather than on the destroyed board.
  board.Reset();
  engine::Transform* parent = bg ? bg.Get() : &transform();
  if (engine::GameObject* made = engine::Instantiate(app(), boardTemplate, parent)) {
    made->transform().SetLocalPosition({0, 0, 0});
    board = made;
  }
}

void GameLoader::GenTrap(const std::vector<int32_t>& trapsIndex) {
  GameResource* catalogue = GameResource::Instance();
  if (catalogue == nullptr) return;
  for (std::size_t i = 0; i < trapsIndex.size(); ++i) {
    if (i >= trapPoints.size() || !trapPoints[i]) {
      engine::Log::Error("GameLoader: the level names trap place {} but the field has {}", i, trapPoints.size());
      continue;
    }
    if (trapsIndex[i] < 0 || catalogue->traps.empty()) {
      trapPoints[i]->GenTrap(nullptr);
      continue;
    }
    // An index past the end falls back to the last trap: 9 in a catalogue of 6 becomes 5.
    std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(trapsIndex[i]), catalogue->traps.size() - 1);
    trapPoints[i]->GenTrap(&catalogue->traps[index]);
  }
}

const std::vector<std::string>& GameLoader::Bots() const {
  static const std::vector<std::string> none;
  GameResource* catalogue = GameResource::Instance();
  return catalogue != nullptr ? catalogue->bots : none;
}

// Each mode caps its choice to the list, so a short catalogue still yields a valid index. In a
// challenge the opponent changes every 15 levels: with 5 templates, level 47 gives 3, and level 80
// gives 5, which is clamped to 3.
int GameLoader::BotIndex(int n) {
  if (n <= 0) return -1;
  switch (Settings::gameMode) {
    case Settings::GameMode::OnePlayer:
      return std::min(static_cast<int>(Settings::difficulty.Value()), n - 1);
    case Settings::GameMode::TwoPlayer:
      return std::min(4, n - 1);
    case Settings::GameMode::Challenge:
      // The last template is the second human paddle, never a challenge opponent.
      return std::clamp(Settings::CurrentLevel() / 15, 0, std::max(0, n - 2));
  }
  return -1;
}

BaseMove* GameLoader::GetBot() {
  const std::vector<std::string>& bots = Bots();
  int index = BotIndex(static_cast<int>(bots.size()));
  if (index < 0) return nullptr;
  engine::GameObject* made = engine::Instantiate(app(), bots[static_cast<std::size_t>(index)], nullptr);
  return made != nullptr ? made->GetComponent<BaseMove>() : nullptr;
}
