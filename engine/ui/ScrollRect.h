#pragma once

#include "engine/math/Vector2.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// A list taller (or wider) than its window: dragging moves `content` inside `viewport` (this
// object when unset), and everything below is clipped to the viewport. The content stops at
// its edges: its top never comes below the viewport's top, its bottom never above the
// viewport's bottom, and content shorter than the viewport sits at the top. No inertia.
//
// A drag starts on any element inside, so the viewport wants an Image behind the items to
// catch drags in the gaps (its colour may be all but transparent, alpha 0.01). A press that
// turns into a drag no longer clicks the button it started on.
class ScrollRect final : public Component {
  ENGINE_COMPONENT(ScrollRect)

 public:
  void Reflect(Reflector& r) override;
  // The list's own layout first, so a list that just shrank is brought back the same frame.
  void LateUpdate() override;

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool vertical = true;
  bool horizontal = false;
  // How far one notch of a mouse wheel moves the content, in its parent's units.
  float wheelStep = 160.0f;

  UIRect ViewportRect() const;
  ScreenRect ViewportScreenRect() const;

  // Moves the content as a drag of `screenDelta` pixels would, within its limits.
  void Scroll(Vector2 screenDelta);
  // A mouse wheel turned over the list: `notches` as the wheel reports them (y > 0 goes back
  // towards the top, x > 0 to the right); a list that only goes sideways takes y as well.
  void OnWheel(Vector2 notches);
  // Brings the content back inside its limits (after the list changed size).
  void ClampContent();

  // 1 with the content's top at the viewport's top, 0 with its bottom at the bottom; 1 when
  // the content fits.
  float VerticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float position);

  bool IsDragging() const { return dragging_; }
  // Called by the event system.
  void OnBeginDrag() { dragging_ = true; }
  void OnDrag(Vector2 screenDelta) { Scroll(screenDelta); }
  void OnEndDrag() { dragging_ = false; }

 private:
  const RectTransform* Viewport() const;
  bool dragging_ = false;
};

// Clips what is drawn below this object to its rectangle (and touches with it).
class RectMask final : public Component {
  ENGINE_COMPONENT(RectMask)
};

}  // namespace engine
