/*
 * Rebuilds the list from scratch: Generate destroys the old items, asks the subclass for data and
 * makes one item per element, keeping them in `items` for the next Reset. A failure partway stops
 * the build and leaves the items made so far.
 */
#include "game/frames/View.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/log/Log.h"
#include "engine/object/Scene.h"
#include "game/frames/Item.h"

void View::Reflect(engine::Reflector& r) {
  r.Field("itemTemplate", itemTemplate);
  r.Field("parent", parent);
}

void View::Generate() {
  Reset();
  std::optional<std::vector<std::any>> data = GetData();
  if (!data) return;
  engine::Transform* under = parent ? parent.Get() : &transform();
  for (const std::any& element : *data) {
    engine::GameObject* made = engine::Instantiate(app(), itemTemplate, under);
    // Every further element would fail the same way; one message is enough.
    if (made == nullptr) return;
    Item* item = made->GetComponent<Item>();
    if (item == nullptr) {
      engine::Log::Error("{}: the item template {} carries no Item", TypeName(), itemTemplate);
      engine::Destroy(*made);
      return;
    }
    // Filled before it is activated, so a template saved inactive appears with its data in place.
    item->UpdateUI(*this, element);
    made->SetActive(true);
    items.emplace_back(item);
  }
}

void View::Reset() {
  for (const engine::Ref<Item>& item : items) {
    // An item may have been destroyed elsewhere since it was built, so each reference is tested.
    if (item) engine::Destroy(item->gameObject());
  }
  items.clear();
}
