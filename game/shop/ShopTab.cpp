/*
 * Show and Dismiss run the base Tab behaviour first and then recolour the button; with no button
 * assigned the tab still opens and closes.
 */
#include "game/shop/ShopTab.h"

#include "engine/assets/Reflect.h"

void ShopTab::Reflect(engine::Reflector& r) {
  Tab::Reflect(r);
  r.Field("tabButton", tabButton);
  r.Field("activeColor", activeColor);
  r.Field("disableColor", disableColor);
}

void ShopTab::Show() {
  Tab::Show();
  if (tabButton) tabButton->color = activeColor;
}

void ShopTab::Dismiss() {
  Tab::Dismiss();
  if (tabButton) tabButton->color = disableColor;
}
