#pragma once

#include <string>

#include "engine/object/Ref.h"
#include "game/frames/TabMonoView.h"

class TabManager;

// One tab of a tab bar: its button opens `tabView`, the panel it stands for.
class Tab : public TabMonoView {
  ENGINE_COMPONENT(Tab)

 public:
  void Reflect(engine::Reflector& r) override;

  virtual void SetUp(TabManager& manager);
  void Show() override;
  void Dismiss() override;
  void OnHide() override;
  virtual void OnClick();

  std::string id;
  engine::Ref<TabMonoView> tabView;
  engine::Ref<TabManager> tabManager;
};
