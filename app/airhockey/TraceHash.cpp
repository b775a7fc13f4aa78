/*
 * Folds the positions of the pieces into one running 64-bit value, which Line turns into text.
 * OnFrameEnd feeds the pieces in a fixed order, and the float Add passes its four bytes on to the
 * byte Add. Changing the order or the presence bytes changes the hash even when the play is the
 * same.
 */
#include "app/airhockey/TraceHash.h"

#include <cstdio>
#include <cstring>

#include "engine/object/Transform.h"
#include "game/match/Ball.h"
#include "game/match/BaseMove.h"
#include "game/match/Game.h"

void Fnv1a64::Add(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    // The xor comes before the multiply; the other way round would be FNV-1, with different
    // hashes.
    value_ ^= p[i];
    value_ *= kPrime;
  }
}

void Fnv1a64::Add(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // Little-end first, whatever the machine, so the hash means the same everywhere.
  unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
  Add(bytes, sizeof bytes);
}

std::string Fnv1a64::Hex() const {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value_));
  return text;
}

void TraceHash::OnFrameEnd(engine::Application&) {
  Game* game = Game::Instance();
  const engine::Transform* pieces[3] = {
      game != nullptr && game->ball ? &game->ball->transform() : nullptr,
      game != nullptr && game->p1 ? &game->p1->transform() : nullptr,
      game != nullptr && game->p2 ? &game->p2->transform() : nullptr,
  };
  for (const engine::Transform* t : pieces) {
    // A piece that is not there (no match yet, a bot being swapped) counts too.
    const unsigned char present = t != nullptr ? 1 : 0;
    hash_.Add(&present, 1);
    // A missing piece adds one byte, a present one nine: the flag, then four each for x and y.
    if (t == nullptr) continue;
    engine::Vector3 p = t->Position();
    hash_.Add(p.x);
    hash_.Add(p.y);
  }
  ++frames_;
}

std::string TraceHash::Line() const { return "trace-hash " + hash_.Hex() + " frames " + std::to_string(frames_); }
