#pragma once

#include "engine/object/Component.h"

// A panel of a tab bar, told when its tab opens, closes or starts out hidden.
class TabMonoView : public engine::Component {
 public:
  virtual void Show() = 0;
  virtual void Dismiss() = 0;
  virtual void OnHide() = 0;
};
