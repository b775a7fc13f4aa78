#pragma once

#include <any>
#include <cstdint>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"

class View;

// One row of a View, told its data when the view makes it.
class Item : public engine::Component {
  ENGINE_COMPONENT(Item)

 public:
  // Remembers the view; the index is the number of items the view already holds.
  virtual void UpdateUI(View& view, const std::any& data);

  engine::Ref<View> view;
  int32_t index = 0;
};
