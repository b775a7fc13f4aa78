#pragma once

#include "engine/object/Component.h"
#include "engine/ui/Alignment.h"

namespace engine {

class Reflector;

// Space kept free inside a rectangle, in canvas units.
struct RectOffset {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  void Reflect(Reflector& r);
};

// Stacks the active children that have a RectTransform from the top down, `spacing` apart,
// inside `padding`. Each child keeps its own height (sizeDelta.y); its width is the inner width
// when childControlWidth is set, else its own sizeDelta.x, placed by childAlignment. The
// children's anchors are set to the group's top-left corner; their pivots stay.
//
// With fitContentHeight the group's own height follows the stack (padding included), the way
// a shop or lobby list inside a ScrollRect wants it. Otherwise a stack shorter than the group
// is placed vertically by childAlignment.
//
// The arrangement is redone before every drawing and touch, after each frame's LateUpdate, and
// whenever Rebuild is called.
class VerticalLayoutGroup final : public Component {
  ENGINE_COMPONENT(VerticalLayoutGroup)

 public:
  void Reflect(Reflector& r) override;
  void LateUpdate() override { Rebuild(); }

  RectOffset padding;
  float spacing = 0.0f;
  Alignment childAlignment = Alignment::UpperLeft;
  bool childControlWidth = true;
  bool fitContentHeight = false;

  void Rebuild();
  // The stack's height with padding, in canvas units.
  float PreferredHeight() const;
};

}  // namespace engine
