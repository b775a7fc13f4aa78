#pragma once

#include "engine/math/Vector2.h"
#include "engine/object/Component.h"
#include "engine/render/RenderContext.h"

namespace engine {

class Canvas;
class GameObject;

// A rectangle in canvas units; the origin is the canvas' bottom-left corner and y goes up.
struct UIRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  float XMax() const { return x + width; }
  float YMax() const { return y + height; }
  Vector2 Min() const { return {x, y}; }
  Vector2 Max() const { return {x + width, y + height}; }
  Vector2 Size() const { return {width, height}; }
  Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  bool operator==(const UIRect&) const = default;
};

// Where an interface object is laid out and drawn. Every object under a canvas has one of
// these next to its Transform; an object without one takes its parent's rectangle whole.
//
// The rectangle follows from the parent's: the anchors are fractions of the parent's rectangle
// (equal anchors pin a point, different ones stretch), sizeDelta is what the rectangle adds to
// the span between the anchors, and anchoredPosition places the pivot relative to the point
// the anchors give for that pivot. Everything is worked out when asked, from the current
// fields up the parent chain, so a change anywhere is seen at once.
//
// The Transform on the same object animates the laid-out rectangle: its local scale (x, y)
// scales it about the pivot and its local position (x, y) shifts it, in canvas units. Children
// follow both; layout (Rect) ignores them, drawing and touches (ScreenBounds) use them, so a
// popup can be scaled or slid in with the ordinary transform tweens. Rotation turns only texts,
// each about its own centre. A panel with `turnsLayout` takes a half turn as its layout seen from
// the other end of the table: its rectangle and children go round its pivot, and its texts stay
// readable.
class RectTransform final : public Component {
  ENGINE_COMPONENT(RectTransform)

 public:
  void Reflect(Reflector& r) override;

  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 sizeDelta{100.0f, 100.0f};
  Vector2 anchoredPosition{0.0f, 0.0f};
  bool turnsLayout = false;

  // The laid-out rectangle in canvas units. The object that holds the Canvas always spans the
  // whole canvas, whatever its fields say.
  UIRect Rect() const;
  // Where it is drawn and touched, in screen pixels.
  ScreenRect ScreenBounds() const;
  Vector2 Size() const { return Rect().Size(); }
  // Sets sizeDelta so that the rectangle gets this size under the current anchors.
  void SetSize(Vector2 size);
  // Fills the parent: anchors at the corners, no size or offset of its own.
  void Stretch();
  // Pins the rectangle at one point of the parent with a fixed size.
  void Pin(Vector2 anchor, Vector2 size, Vector2 position = {});
};

// Whether an angle in degrees is a half turn, either way, give or take whole turns.
bool IsHalfTurn(float degrees);

// How an object under a canvas maps to the screen: its laid-out rectangle, the animation of
// the transforms above it, and the canvas' scale.
struct UIFrame {
  UIRect rect;                      // canvas units, as laid out
  Vector2 scale{1.0f, 1.0f};        // canvas point = layout point * scale + offset
  Vector2 offset{0.0f, 0.0f};
  float scaleFactor = 1.0f;         // screen pixels per canvas unit
  const Canvas* canvas = nullptr;   // the nearest canvas up, or nullptr

  // The rectangle on screen, in pixels.
  ScreenRect Screen() const;
  // A layout point (canvas units) on screen, in pixels.
  Vector2 ToScreen(Vector2 layoutPoint) const;
  // The frame of a child object under this one.
  UIFrame Child(const GameObject& child) const;
};

// The frame of any object: worked out from its nearest canvas (or the screen, when there is
// none) down to it.
UIFrame FrameOf(const GameObject& object);

}  // namespace engine
