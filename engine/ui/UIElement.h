#pragma once

#include <optional>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/object/Component.h"
#include "engine/render/RenderContext.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;

// What a canvas hands an element it draws.
struct UIDrawArgs {
  RenderContext& context;
  ScreenRect rect;                 // the element on screen, pixels
  Vector2 layoutPixels;            // its laid-out size in pixels, before transform animation
  Vector2 visualScale{1.0f, 1.0f};  // what transform animation does to it
  float scaleFactor = 1.0f;        // pixels per canvas unit
  float alpha = 1.0f;              // what the canvas groups above multiply
  std::optional<ScreenRect> clip;  // the clip in force; an element that clips restores it
};

// Sets the renderer's clip to `clip`, or clears it.
void ApplyClip(RenderContext& context, const std::optional<ScreenRect>& clip);

// Something a canvas draws: an image, a text. It takes touches when raycastTarget is set and
// its colour is not fully transparent (see UIEventSystem).
class UIElement : public Component, public IAlphaTarget {
 public:
  void Reflect(Reflector& r) override;

  float Alpha() const override { return color.a; }
  void SetAlpha(float alpha) override { color.a = alpha; }

  Color color = Color::White();
  bool raycastTarget = true;

  // Multiplies the colour when drawn. Buttons and toggles show their states through it, so the
  // authored colour (and a fade of it) is never overwritten.
  Color Tint() const { return tint_; }
  void SetTint(Color tint) { tint_ = tint; }
  // Colour, tint and the groups' alpha together.
  Color DrawColor(float groupAlpha) const;

  RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
  UIRect Rect() const;
  ScreenRect ScreenBounds() const;
  // The canvas this element is drawn by.
  const Canvas* GetCanvas() const;

  virtual void Draw(const UIDrawArgs& /*args*/) {}

 protected:
  UIElement() = default;

 private:
  Color tint_ = Color::White();
};

// Drawn by the canvas after the object's children (an input field's caret).
class IUIOverlay {
 public:
  virtual ~IUIOverlay() = default;
  virtual void DrawOverlay(const UIDrawArgs& args) = 0;
};

}  // namespace engine
