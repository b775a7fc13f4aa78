#pragma once

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/object/Transform.h"

class Item;

// A list that builds one item per data element from `itemTemplate` under `parent` each time it
// becomes active, so what it shows is always read afresh (shop lists, lobby lists, calendars).
class View : public engine::Component {
 public:
  void Reflect(engine::Reflector& r) override;

  // The elements to show, in order; no list at all shows no items.
  virtual std::optional<std::vector<std::any>> GetData() = 0;
  // Views that fill themselves some other way override this.
  void OnEnable() override { Generate(); }
  virtual void Generate();
  virtual void Reset();

  const std::vector<engine::Ref<Item>>& Items() const { return items; }

  std::string itemTemplate;
  engine::Ref<engine::Transform> parent;  // the view's own object when unset
  std::vector<engine::Ref<Item>> items;   // in data order
};
