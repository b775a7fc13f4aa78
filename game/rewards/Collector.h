#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "game/core/GameSession.h"

class ItemCollect;

// The burst of rewards that fly to a counter (coins to the purse, say): items appear over the
// visible field and each flies to the target, and the screen hears of every arrival and of the
// last one. One per scene.
class Collector : public engine::Component {
  ENGINE_COMPONENT(Collector)

 public:
  // The scene's collector; nullptr when the loaded scene has none.
  static Collector* Instance();

  void Reflect(engine::Reflector& r) override;

  // The world corners of what the main camera shows.
  static engine::Vector3 BottomLeft();
  static engine::Vector3 UpRight();

  // Up to CountMax items, each at a random point of the visible field, flying to `target` with
  // `icon` (iconDefault when empty). None for a negative count.
  void Create(engine::Vector3 target, const std::string& icon, int32_t count);
  // One item from `start`.
  void Create(engine::Vector3 start, engine::Vector3 target, const std::string& icon);
  // An item has arrived: it goes, OnStep is raised, and OnComplete too when it was the last.
  void Remove(ItemCollect* item);

  std::function<void()> OnComplete;
  std::function<void()> OnStep;
  int32_t CountMax = 10;
  float moveSpeed = 12.0f;  // world units per second
  std::string iconDefault = "sprites/Coin";
  std::string itemCollectTemplate = "rewards/CoinCollect";
  std::vector<engine::Ref<ItemCollect>> itemCollects;

 private:
  ItemCollect* Spawn(engine::Vector3 start, engine::Vector3 target, const std::string& icon);

  static inline SessionRef<Collector> instance;
};
