/*
 * Works out an interface element's drawn colour, frame and canvas afresh on each call; the tint
 * and the object's frame are read, never changed, here.
 */
#include "engine/ui/UIElement.h"

#include "engine/assets/Reflect.h"
#include "engine/object/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

void ApplyClip(RenderContext& context, const std::optional<ScreenRect>& clip) {
  if (clip) {
    context.Clip(*clip);
  } else {
    context.ClearClip();
  }
}

void UIElement::Reflect(Reflector& r) {
  r.Field("color", color);
  r.Field("raycastTarget", raycastTarget);
}

Color UIElement::DrawColor(float groupAlpha) const {
  // The channels multiply: colour alpha 0.5, tint alpha 0.5 and group alpha 0.5 draw at 0.125.
  return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a * groupAlpha};
}

UIRect UIElement::Rect() const { return FrameOf(gameObject()).rect; }

ScreenRect UIElement::ScreenBounds() const { return FrameOf(gameObject()).Screen(); }

const Canvas* UIElement::GetCanvas() const { return gameObject().GetComponentInParent<Canvas>(); }

}  // namespace engine
