#pragma once

#include "game/frames/TabMonoView.h"

// The store's panel of a tab bar; the tab shows and hides it, it needs nothing more.
class StoreTabView : public TabMonoView {
  ENGINE_COMPONENT(StoreTabView)

 public:
  void Show() override;
  void Dismiss() override;
  void OnHide() override;
};
