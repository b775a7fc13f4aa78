#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/Reflect.h"
#include "game/core/GameSession.h"

// The running application's parsed document `name`; null, with an error, when it is missing or
// no application runs the game.
std::shared_ptr<const nlohmann::json> LoadGameAsset(const std::string& name);

// A data asset read once into a T (by its Reflect fields) and kept for the running game; null,
// with the loader's error, while it cannot be read: a fixed file is picked up on the next call.
template <class T>
T* CachedAsset(const std::string& name) {
  struct Box {
    std::unique_ptr<T> value;
  };
  Box& box = GameSession::Current().Get<Box>();
  if (box.value) return box.value.get();
  std::shared_ptr<const nlohmann::json> document = LoadGameAsset(name);
  if (!document) return nullptr;
  auto loaded = std::make_unique<T>();
  std::vector<engine::PendingRef> refs;
  engine::ReadFields(*loaded, *document, name, name, refs);
  box.value = std::move(loaded);
  return box.value.get();
}
