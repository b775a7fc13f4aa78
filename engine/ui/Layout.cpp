/*
 * Stacks a group's active children from top to bottom by writing their anchors, size and position.
 * Rebuild takes the total from PreferredHeight, may resize the group to it, and then places each
 * row below the last. Both gather the rows with the same filter, so the total matches what is
 * placed.
 */
#include "engine/ui/Layout.h"

#include <vector>

#include "engine/assets/Reflect.h"
#include "engine/object/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void RectOffset::Reflect(Reflector& r) {
  r.Field("left", left);
  r.Field("right", right);
  r.Field("top", top);
  r.Field("bottom", bottom);
}

void VerticalLayoutGroup::Reflect(Reflector& r) {
  r.Field("padding", padding);
  r.Field("spacing", spacing);
  r.Field("childAlignment", childAlignment);
  r.Field("childControlWidth", childControlWidth);
  r.Field("fitContentHeight", fitContentHeight);
}

namespace {

// Inactive children take no room, as a hidden row in a list should not.
std::vector<RectTransform*> Rows(const GameObject& group) {
  std::vector<RectTransform*> rows;
  for (std::size_t i = 0; i < group.ChildCount(); ++i) {
    GameObject& child = group.ChildObject(i);
    if (!child.ActiveSelf() || child.IsPendingDestroy()) continue;
    if (RectTransform* rt = child.GetComponent<RectTransform>()) rows.push_back(rt);
  }
  return rows;
}

}  // namespace

// Padding counts even without rows. Rows of 20 and 30 with spacing 5 and padding 10 above and
// below give 75.
float VerticalLayoutGroup::PreferredHeight() const {
  std::vector<RectTransform*> rows = Rows(gameObject());
  float height = padding.top + padding.bottom;
  for (const RectTransform* row : rows) height += row->sizeDelta.y;
  if (rows.size() > 1) height += spacing * static_cast<float>(rows.size() - 1);
  return height;
}

void VerticalLayoutGroup::Rebuild() {
  std::vector<RectTransform*> rows = Rows(gameObject());
  RectTransform* own = GetComponent<RectTransform>();
  float wanted = PreferredHeight();
  if (fitContentHeight && own != nullptr) own->SetSize({own->Rect().width, wanted});

  // Read after the resize, so that the rows are placed in the group's new height.
  UIRect rect = own != nullptr ? own->Rect() : FrameOf(gameObject()).rect;
  float innerWidth = rect.width - padding.left - padding.right;
  float innerHeight = rect.height - padding.top - padding.bottom;
  // The rows with their spacing. If 100 fits inside and the stack is 60, the alignment decides how
  // much of the spare 40 goes above the first row.
  float stack = wanted - padding.top - padding.bottom;
  // Distance from the group's top to the first row.
  float y = padding.top + (innerHeight - stack) * (1.0f - VerticalFraction(childAlignment));
  for (RectTransform* row : rows) {
    float h = row->sizeDelta.y;
    float w = childControlWidth ? innerWidth : row->sizeDelta.x;
    float x = padding.left + (innerWidth - w) * HorizontalFraction(childAlignment);
    // With both anchors on the group's top-left corner, sizeDelta is the row's real size and the
    // position counts from there, down being negative. At y 10, a row 20 high with pivot 0.5 lands
    // at -20.
    row->anchorMin = {0.0f, 1.0f};
    row->anchorMax = {0.0f, 1.0f};
    row->sizeDelta = {w, h};
    row->anchoredPosition = {x + row->pivot.x * w, -(y + (1.0f - row->pivot.y) * h)};
    y += h + spacing;
  }
}

}  // namespace engine
