/*
 * Builds the record of a challenge level from its number, the trap catalogue and a random
 * generator. The traps are sorted by the places they allow, the level's band decides how many are
 * placed, and the result holds a board index and three trap indices, with -1 for an empty place.
 */
#include "game/core/LevelData.h"

#include <algorithm>
#include <cstddef>

#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/math/Random.h"
#include "game/core/GameHost.h"
#include "game/core/GameResource.h"
#include "game/core/Settings.h"

namespace {

// In double because an int would overflow from 13! on. Zero and one give 1.
double Factorial(int n) {
  double product = 1.0;
  for (int i = 2; i <= n; ++i) product *= i;
  return product;
}

bool Allows(const TrapData& trap, TrapData::Position place) {
  return std::find(trap.positions.begin(), trap.positions.end(), place) != trap.positions.end();
}

}  // namespace

double LevelData::ToHop(int k, int n) {
  if (n < k) return Factorial(n) / Factorial(k);
  return Factorial(n) / (Factorial(k) * Factorial(n - k));
}

std::optional<LevelData> LevelData::Generate(int32_t level, const GameResource& catalogue, engine::Random& random) {
  // A stored level below 0 (a hand-edited or damaged store) plays as the first one: the bands
  // index the trap lists by the level.
  level = std::max(level, 0);
  // Indices into the catalogue's trap list, by the places each trap may take.
  std::vector<int32_t> edge, middle;
  for (std::size_t i = 0; i < catalogue.traps.size(); ++i) {
    const TrapData& trap = catalogue.traps[i];
    if (Allows(trap, TrapData::Position::Top) || Allows(trap, TrapData::Position::Bottom)) {
      edge.push_back(static_cast<int32_t>(i));
    }
    if (Allows(trap, TrapData::Position::Mid)) middle.push_back(static_cast<int32_t>(i));
  }
  if (edge.empty() || middle.empty()) {
    engine::Log::Error("A challenge level needs a trap for the top or bottom place and one for the middle");
    return std::nullopt;
  }
  const int a = static_cast<int>(edge.size());
  const int m = static_cast<int>(middle.size());
  const int boards = static_cast<int>(catalogue.boards.size());
  // An empty range gives 0 without touching the generator.
  auto draw = [&random](int n) { return n > 0 ? random.Range(0, n) : 0; };

  LevelData record;
  // Levels 0 to 4 give index 0 with no draw, 5 to 9 draw from one board, and level 12 draws 0 or
  // 1. The clamp stops the pool at the catalogue's size.
  record.boardIndex = draw(std::clamp(level / 5, 0, boards));
  // Every level draws these three, in this order, so the draws that follow line up.
  int32_t p1 = edge[static_cast<std::size_t>(draw(a))];
  int32_t p2 = edge[static_cast<std::size_t>(draw(a))];
  int32_t p3 = middle[static_cast<std::size_t>(draw(m))];

  // With a = 4 and m = 3 this is 6 + 8 - 1 + 3 = 16: levels 0 to 3 fill the first place, 4 to 6
  // the second, 7 to 9 the middle, 10 to 15 use pairs and 16 onwards mixes. With a = 1 ToHop gives
  // 0.5, which still leaves one pair level.
  const double pairsEnd = ToHop(2, a) + 2 * a - 1 + m;
  if (level < a) {
    record.trapsIndex = {edge[static_cast<std::size_t>(level % a)], -1, -1};
  } else if (level < 2 * a - 1) {
    record.trapsIndex = {-1, edge[static_cast<std::size_t>(level % a)], -1};
  } else if (level < 2 * a - 1 + m) {
    record.trapsIndex = {-1, -1, middle[static_cast<std::size_t>(level % m)]};
  } else if (static_cast<double>(level) < pairsEnd) {
    // Drawn independently, so both places may get the same trap.
    int32_t first = edge[static_cast<std::size_t>(draw(a))];
    int32_t second = edge[static_cast<std::size_t>(draw(a))];
    record.trapsIndex = {first, second, -1};
  } else {
    const int32_t picks[3] = {p1, p2, p3};
    // The first slot is always kept, as draw(1) can only be 0; the second stays one time in two
    // and the third one in three. A mixed level therefore never comes out without a trap.
    for (int slot = 0; slot < 3; ++slot) record.trapsIndex.push_back(draw(slot + 1) == 0 ? picks[slot] : -1);
  }
  return record;
}

std::optional<LevelData> LevelData::Generate() {
  engine::Application* app = GameHost::App();
  GameResource* catalogue = GameResource::Instance();
  if (app == nullptr || catalogue == nullptr) return std::nullopt;
  // Draws from the application's shared generator, so repeating a level can give another record; a
  // caller that needs the same one must keep it.
  return Generate(Settings::CurrentLevel(), *catalogue, app->random());
}
