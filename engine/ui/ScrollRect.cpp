/*
 * Slides a content rectangle behind a viewport by editing its anchoredPosition. Drags and wheel
 * turns change the position first and then go through ClampContent, which LateUpdate also runs
 * after rebuilding the list. The rectangles are asked for anew on each call, so no geometry is
 * cached here. Without content the moves do nothing.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/assets/Reflect.h"
#include "engine/math/Mathf.h"
#include "engine/object/GameObject.h"
#include "engine/ui/Layout.h"

namespace engine {

void ScrollRect::Reflect(Reflector& r) {
  r.Field("content", content);
  r.Field("viewport", viewport);
  r.Field("vertical", vertical);
  r.Field("horizontal", horizontal);
  r.Field("wheelStep", wheelStep);
}

void ScrollRect::LateUpdate() {
  if (content) {
    if (auto* group = content->GetComponent<VerticalLayoutGroup>(); group != nullptr && group->IsActiveAndEnabled()) {
      group->Rebuild();
    }
  }
  ClampContent();
}

const RectTransform* ScrollRect::Viewport() const {
  if (viewport) return viewport.Get();
  return GetComponent<RectTransform>();
}

UIRect ScrollRect::ViewportRect() const {
  const RectTransform* v = Viewport();
  return FrameOf(v != nullptr ? v->gameObject() : gameObject()).rect;
}

ScreenRect ScrollRect::ViewportScreenRect() const {
  const RectTransform* v = Viewport();
  return FrameOf(v != nullptr ? v->gameObject() : gameObject()).Screen();
}

void ScrollRect::Scroll(Vector2 screenDelta) {
  if (!content) return;
  // anchoredPosition lives in the parent's units, which the parent's frame maps to pixels.
  const GameObject* parent = content->gameObject().ParentObject();
  UIFrame f = FrameOf(parent != nullptr ? *parent : content->gameObject());
  // Dividing by the signed scale turns pixels into units: at scale -1 and scaleFactor 2, a drag of
  // 30 pixels up changes y by -15, which still moves the content up on screen. An axis scaled to
  // zero is skipped, as it has no such conversion.
  float perUnitX = f.scale.x * f.scaleFactor;
  float perUnitY = f.scale.y * f.scaleFactor;
  if (horizontal && perUnitX != 0.0f) content->anchoredPosition.x += screenDelta.x / perUnitX;
  if (vertical && perUnitY != 0.0f) content->anchoredPosition.y += screenDelta.y / perUnitY;
  ClampContent();
}

void ScrollRect::OnWheel(Vector2 notches) {
  if (!content) return;
  // Turning the wheel towards the user brings later items into view, as dragging up does.
  if (vertical) content->anchoredPosition.y -= notches.y * wheelStep;
  if (horizontal) {
    float sideways = !vertical && notches.x == 0.0f ? -notches.y : notches.x;
    content->anchoredPosition.x -= sideways * wheelStep;
  }
  ClampContent();
}

void ScrollRect::ClampContent() {
  if (!content) return;
  UIRect view = ViewportRect();
  UIRect c = content->Rect();
  if (vertical) {
    float dy = 0.0f;
    // Content that fits, or whose top has sunk below the view's, is lined up at the top. Otherwise
    // a raised bottom is lowered: a view from 0 to 400 with content from 50 to 1050 gives dy =
    // -50.
    if (c.height <= view.height || c.YMax() < view.YMax()) {
      dy = view.YMax() - c.YMax();
    } else if (c.y > view.y) {
      dy = view.y - c.y;
    }
    content->anchoredPosition.y += dy;
  }
  if (horizontal) {
    float dx = 0.0f;
    if (c.width <= view.width || c.x > view.x) {
      dx = view.x - c.x;
    } else if (c.XMax() < view.XMax()) {
      dx = view.XMax() - c.XMax();
    }
    content->anchoredPosition.x += dx;
  }
}

float ScrollRect::VerticalNormalizedPosition() const {
  if (!content) return 1.0f;
  UIRect view = ViewportRect();
  UIRect c = content->Rect();
  float range = c.height - view.height;
  if (range <= 0.0f) return 1.0f;
  return Mathf::Clamp01(1.0f - (c.YMax() - view.YMax()) / range);
}

void ScrollRect::SetVerticalNormalizedPosition(float position) {
  if (!content) return;
  UIRect view = ViewportRect();
  UIRect c = content->Rect();
  float range = c.height - view.height;
  if (range <= 0.0f) return;
  // Position 0.25 with a range of 600 puts the content's top 450 above the view's top.
  float top = view.YMax() + (1.0f - Mathf::Clamp01(position)) * range;
  content->anchoredPosition.y += top - c.YMax();
}

}  // namespace engine
