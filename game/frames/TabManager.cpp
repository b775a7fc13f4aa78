/*
 * Links its tabs to itself, hides their panels and then opens one by id. OpenTab dismisses the
 * current tab before showing the next, so asking for the open tab closes and reopens it.
 */
#include "game/frames/TabManager.h"

#include "engine/assets/Reflect.h"

void TabManager::Reflect(engine::Reflector& r) {
  r.Field("tabs", tabs);
  r.Field("currentTab", currentTab);
}

void TabManager::OnEnable() {
  if (tabs.empty()) return;
  for (const engine::Ref<Tab>& tab : tabs) {
    if (tab) tab->SetUp(*this);
  }
  for (const engine::Ref<Tab>& tab : tabs) {
    if (tab) tab->OnHide();
  }
  if (currentTab) {
    OpenTab(currentTab->id);
  } else if (tabs.front()) {
    OpenTab(tabs.front()->id);
  }
}

void TabManager::OpenTab(const std::string& id) {
  if (currentTab) currentTab->Dismiss();
  // Cleared before the search, so an unmatched id leaves no tab current.
  currentTab.Reset();
  for (const engine::Ref<Tab>& tab : tabs) {
    if (tab && tab->id == id) {
      currentTab = tab;
      break;
    }
  }
  if (currentTab) currentTab->Show();
}
