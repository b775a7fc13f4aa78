/*
 * Spawns reward items from a template, keeps a list of those still flying, and reports their
 * arrivals. Both Create overloads go through Spawn, which lists the item and starts it with this
 * collector as its owner. Remove takes an arrived item off the list, destroys it and raises the
 * callbacks, so the list decides when a burst is over.
 */
#include "game/rewards/Collector.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/loop/Application.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"
#include "game/core/GameHost.h"
#include "game/match/Constants.h"
#include "game/rewards/ItemCollect.h"

Collector* Collector::Instance() {
  // The lookup runs again whenever the kept reference is empty, so a collector in a newly loaded
  // scene is found.
  if (!instance) {
    engine::Application* app = GameHost::App();
    instance = app != nullptr ? engine::SceneManager::Of(*app).FindObjectOfType<Collector>() : nullptr;
  }
  return instance.Get();
}

void Collector::Reflect(engine::Reflector& r) {
  r.Field("CountMax", CountMax);
  r.Field("moveSpeed", moveSpeed, [](float v) { return v >= 0.0f; }, "a speed of 0 or more");
  r.Field("iconDefault", iconDefault);
  r.Field("itemCollectTemplate", itemCollectTemplate);
}

engine::Vector3 Collector::BottomLeft() { return Constants::BottomLeft(); }

engine::Vector3 Collector::UpRight() { return Constants::UpRight(); }

void Collector::Create(engine::Vector3 target, const std::string& icon, int32_t count) {
  if (count < 0 || CountMax <= 0) return;
  // With CountMax at 10, a count of 25 makes 10 items and a count of 4 makes 4.
  int32_t n = std::min(count, CountMax);
  engine::Vector3 low = BottomLeft();
  engine::Vector3 high = UpRight();
  for (int32_t i = 0; i < n; ++i) {
    engine::Random& random = app().random();
    float x = random.Range(low.x, high.x);
    float y = random.Range(low.y, high.y);
    // Every item uses the same template, so the first failure ends the burst instead of repeating
    // it.
    if (Spawn({x, y, 0.0f}, target, icon) == nullptr) return;
  }
}

// CountMax is not applied here; a caller that loops over this overload limits the number itself,
// as CoinFlight does.
void Collector::Create(engine::Vector3 start, engine::Vector3 target, const std::string& icon) { Spawn(start, target, icon); }

ItemCollect* Collector::Spawn(engine::Vector3 start, engine::Vector3 target, const std::string& icon) {
  engine::GameObject* object = engine::Instantiate(app(), itemCollectTemplate, &transform());
  if (object == nullptr) return nullptr;
  ItemCollect* item = object->GetComponent<ItemCollect>();
  if (item == nullptr) {
    engine::Log::Error("Collector: template '{}' has no ItemCollect", itemCollectTemplate);
    // The instance is already in the scene under this node, so it has to be destroyed or it would
    // stay there unlisted.
    scene().Destroy(*object);
    return nullptr;
  }
  object->transform().SetPosition(start);
  object->SetActive(true);
  // Listed before it starts flying, so an item that arrives at once is found by Remove.
  itemCollects.emplace_back(item);
  item->Initialize(this, icon, target);
  return item;
}

void Collector::Remove(ItemCollect* item) {
  auto it = std::find_if(itemCollects.begin(), itemCollects.end(),
                         [item](const engine::Ref<ItemCollect>& held) { return held.Get() == item; });
  // An item that is null or no longer listed is ignored, so a repeated call for one item raises no
  // second OnStep.
  if (item == nullptr || it == itemCollects.end()) return;
  itemCollects.erase(it);
  scene().Destroy(item->gameObject());
  // Copies: a handler may set new ones, or start the next burst.
  if (std::function<void()> step = OnStep) step();
  // Tested after the step handler has run: if that handler created new items, the list is not
  // empty and OnComplete waits for the last of them.
  if (itemCollects.empty()) {
    if (std::function<void()> complete = OnComplete) complete();
  }
}
