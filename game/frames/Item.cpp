/*
 * Ties a row to its view; the first row gets index 0 only if this runs before it joins the view's
 * items.
 */
#include "game/frames/Item.h"

#include "game/frames/View.h"

void Item::UpdateUI(View& owner, const std::any& /*data*/) {
  view = &owner;
  index = static_cast<int32_t>(owner.Items().size());
}
