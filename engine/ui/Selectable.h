#pragma once

#include <cstdint>
#include <functional>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/ui/UIElement.h"

namespace engine {

// A press as the event system reports it, in screen pixels.
struct PointerEvent {
  int64_t pointerId = 0;
  Vector2 position;
  Vector2 pressPosition;
};

// Base of the controls a press acts on: buttons, toggles, input fields. The event system gives
// a press to the first control found from the topmost element under the pointer up through its
// parents, so a button's image or label (or anything inside it) presses the button.
//
// The target graphic (the object's own UI element when unset) is tinted to show the state:
// normalColor, highlightedColor while the mouse is over it, pressedColor while held down over
// it, disabledColor while not interactable.
class Selectable : public Component {
 public:
  void Reflect(Reflector& r) override;
  void Start() override { RefreshTint(); }
  void LateUpdate() override { RefreshTint(); }
  void OnDisable() override;

  bool interactable = true;
  Ref<UIElement> targetGraphic;
  Color normalColor = Color::White();
  Color highlightedColor{0.88f, 0.88f, 0.88f, 1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // Interactable, active and enabled, and no CanvasGroup above forbids it.
  bool IsInteractable() const;
  // Held down by a pointer that is still over it.
  bool IsPressed() const { return presses_ > 0 && pressedOver_; }
  // The mouse is over it (fingers never hover).
  bool IsHovered() const { return hovered_; }
  UIElement* TargetGraphic() const;

  // From the event system: a pointer went down on it, moved while held (`over` says whether it
  // is still on it), came up anywhere (or was cancelled), and came up on it after going down
  // on it: a click. Clicks only come while interactable.
  virtual void OnPointerDown(const PointerEvent& e);
  virtual void OnPointerHeld(const PointerEvent& e, bool over);
  virtual void OnPointerUp(const PointerEvent& e);
  virtual void OnPointerClick(const PointerEvent& /*e*/) {}
  // From the event system: the mouse came onto it or left it.
  void SetHovered(bool hovered);
  // Focus, for controls that take keys.
  virtual void OnSelect() {}
  virtual void OnDeselect() {}

  // Called on every click of a button or toggle, before its handlers: the game plays its click
  // sound here. Process-wide; SetClickHook(nullptr) removes it.
  static void SetClickHook(std::function<void(Selectable&)> hook);

 protected:
  Selectable() = default;
  void RunClickHook();
  void RefreshTint();

 private:
  int presses_ = 0;
  bool pressedOver_ = false;
  bool hovered_ = false;
};

}  // namespace engine
