/*
 * A row remembers its view and takes the view's current item count as its index, so with three
 * items already held it gets 3.
 */
#include "game/ui/Item.h"

#include "game/ui/View.h"

void Item::UpdateUI(View& owner, const std::any& /*data*/) {
  view = &owner;
  index = static_cast<int32_t>(owner.Items().size());
}
