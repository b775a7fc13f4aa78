#pragma once

#include <any>
#include <cstdint>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"

class View;

namespace engine {
class Text;
}

// One row of a View, told its data when the view makes it.
class Item : public engine::Component {
  ENGINE_COMPONENT(Item)

 public:
  // Remembers the view; the index is the number of items the view already holds.
  virtual void UpdateUI(View& view, const std::any& data);

  engine::Ref<View> view;
  int32_t index = 0;

 protected:
  // A shop row's price and its buy / use / in-use controls, exclusive by ownership (a skin in
  // use that is not owned shows buy and in use together). Missing controls are skipped.
  static void ShowOwnership(engine::Text* cost, int32_t price, engine::GameObject* buyButton,
                            engine::GameObject* useButton, engine::GameObject* used, bool unlocked, bool inUse);
};
