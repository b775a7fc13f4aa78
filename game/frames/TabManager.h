#pragma once

#include <string>
#include <vector>

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "game/frames/Tab.h"

// A tab bar: exactly one of its tabs' panels is open at a time.
class TabManager : public engine::Component {
  ENGINE_COMPONENT(TabManager)

 public:
  void Reflect(engine::Reflector& r) override;
  // Hides every panel, then opens the preset current tab, or the first one.
  void OnEnable() override;

  // An id that no tab has leaves every panel closed.
  void OpenTab(const std::string& id);

  std::vector<engine::Ref<Tab>> tabs;
  engine::Ref<Tab> currentTab;
};
