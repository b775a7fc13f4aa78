#pragma once

#include "game/frames/TabMonoView.h"

// The characters' panel of a tab bar; the tab shows and hides it, it needs nothing more.
class CharacterTabView : public TabMonoView {
  ENGINE_COMPONENT(CharacterTabView)

 public:
  void Show() override;
  void Dismiss() override;
  void OnHide() override;
  void Gen();
  void Reset();
};
