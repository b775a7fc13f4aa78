/*
 * Passes its tab bar's calls on to the panel in `tabView`, and turns a click into a request to the
 * manager, which closes the old tab and opens this one. A click does nothing until `tabManager` is
 * set.
 */
#include "game/frames/Tab.h"

#include "engine/assets/Reflect.h"
#include "engine/object/GameObject.h"
#include "game/frames/TabManager.h"

void Tab::Reflect(engine::Reflector& r) {
  r.Field("id", id);
  r.Field("tabView", tabView);
  r.Field("tabManager", tabManager);
  r.Handler("OnClick", [this] { OnClick(); });
}

void Tab::SetUp(TabManager& manager) { tabManager = &manager; }

void Tab::Show() {
  if (!tabView) return;
  tabView->gameObject().SetActive(true);
  tabView->Show();
}

void Tab::Dismiss() {
  if (!tabView) return;
  // Told while still active, mirroring Show, which activates the panel before calling it.
  tabView->Dismiss();
  tabView->gameObject().SetActive(false);
}

void Tab::OnHide() {
  if (tabView) tabView->gameObject().SetActive(false);
}

void Tab::OnClick() {
  if (tabManager) tabManager->OpenTab(id);
}
