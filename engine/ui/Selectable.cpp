/*
 * Keeps the press and hover state of a control and turns it into one tint on its target graphic.
 * Pointer events update the state and refresh the tint at once, while LateUpdate refreshes it
 * again so that changes to interactable or to a CanvasGroup above show too. One click hook is
 * shared by the whole process.
 */
#include "engine/ui/Selectable.h"

#include "engine/assets/Reflect.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
std::function<void(Selectable&)>& ClickHook() {
  static std::function<void(Selectable&)> hook;
  return hook;
}
}  // namespace

void Selectable::Reflect(Reflector& r) {
  r.Field("interactable", interactable);
  r.Field("targetGraphic", targetGraphic);
  r.Field("normalColor", normalColor);
  r.Field("highlightedColor", highlightedColor);
  r.Field("pressedColor", pressedColor);
  r.Field("disabledColor", disabledColor);
}

void Selectable::SetClickHook(std::function<void(Selectable&)> hook) { ClickHook() = std::move(hook); }

void Selectable::RunClickHook() {
  // A copy: the hook may replace itself.
  if (std::function<void(Selectable&)> hook = ClickHook()) hook(*this);
}

bool Selectable::IsInteractable() const {
  return interactable && IsActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

UIElement* Selectable::TargetGraphic() const {
  if (targetGraphic) return targetGraphic.Get();
  return GetComponent<UIElement>();
}

void Selectable::RefreshTint() {
  UIElement* g = TargetGraphic();
  if (g == nullptr) return;
  // The order ranks the states: disabled beats pressed, and pressed beats hovered.
  g->SetTint(!IsInteractable() ? disabledColor
             : IsPressed()      ? pressedColor
             : hovered_         ? highlightedColor
                                : normalColor);
}

void Selectable::SetHovered(bool hovered) {
  hovered_ = hovered;
  RefreshTint();
}

void Selectable::OnDisable() {
  presses_ = 0;
  pressedOver_ = false;
  hovered_ = false;
  RefreshTint();
}

void Selectable::OnPointerDown(const PointerEvent& /*e*/) {
  ++presses_;
  pressedOver_ = true;
  RefreshTint();
}

void Selectable::OnPointerHeld(const PointerEvent& /*e*/, bool over) {
  pressedOver_ = over;
  RefreshTint();
}

void Selectable::OnPointerUp(const PointerEvent& /*e*/) {
  // A release that follows OnDisable finds the count already at zero and must not take it
  // negative. With two pointers down, the first release leaves one press and pressedOver_ as it
  // was.
  if (presses_ > 0) --presses_;
  if (presses_ == 0) pressedOver_ = false;
  RefreshTint();
}

}  // namespace engine
