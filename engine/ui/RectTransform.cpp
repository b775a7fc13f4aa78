#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/ui/Canvas.h"

namespace engine {

void RectTransform::Reflect(Reflector& r) {
  r.Field("anchorMin", anchorMin);
  r.Field("anchorMax", anchorMax);
  r.Field("pivot", pivot);
  r.Field("sizeDelta", sizeDelta);
  r.Field("anchoredPosition", anchoredPosition);
  r.Field("turnsLayout", turnsLayout);
}

namespace {

UIRect Place(const RectTransform& rt, const UIRect& parent) {
  Vector2 lo{parent.x + rt.anchorMin.x * parent.width, parent.y + rt.anchorMin.y * parent.height};
  Vector2 hi{parent.x + rt.anchorMax.x * parent.width, parent.y + rt.anchorMax.y * parent.height};
  Vector2 size = hi - lo + rt.sizeDelta;
  // The point the anchors give for the pivot; anchoredPosition moves the pivot from there.
  Vector2 reference{lo.x + (hi.x - lo.x) * rt.pivot.x, lo.y + (hi.y - lo.y) * rt.pivot.y};
  Vector2 pivotAt = reference + rt.anchoredPosition;
  return {pivotAt.x - rt.pivot.x * size.x, pivotAt.y - rt.pivot.y * size.y, size.x, size.y};
}

// The frame of an object that is not under any canvas: the screen, one unit per pixel.
UIFrame ScreenFrame(const GameObject& object) {
  Application& app = object.scene().app();
  UIFrame f;
  f.rect = {0.0f, 0.0f, static_cast<float>(app.backend().Width()), static_cast<float>(app.backend().Height())};
  return f;
}

}  // namespace

bool IsHalfTurn(float degrees) {
  float turns = std::fmod(std::fabs(degrees), 360.0f);
  return std::fabs(turns - 180.0f) < 0.01f;
}

UIFrame UIFrame::Child(const GameObject& child) const {
  if (const Canvas* c = child.GetComponent<Canvas>()) return c->RootFrame();
  const RectTransform* rt = child.GetComponent<RectTransform>();
  if (rt == nullptr) return *this;
  UIFrame f = *this;
  f.rect = Place(*rt, rect);
  const Transform& t = child.transform();
  Vector3 s = t.LocalScale();
  Vector3 p = t.LocalPosition();
  // A half turn is a point mirror about the pivot, so a panel that asks for it carries its
  // children round with it.
  if (rt->turnsLayout && IsHalfTurn(t.LocalEulerAngles().z)) {
    s.x = -s.x;
    s.y = -s.y;
  }
  // This object's animation maps a point q of its subtree to pivot + (q - pivot) * s + p in
  // the parent's layout space, which the parent's own mapping then takes to the canvas.
  Vector2 pivotAt{f.rect.x + rt->pivot.x * f.rect.width, f.rect.y + rt->pivot.y * f.rect.height};
  Vector2 localScale{s.x, s.y};
  Vector2 localOffset{pivotAt.x * (1.0f - s.x) + p.x, pivotAt.y * (1.0f - s.y) + p.y};
  f.scale = {scale.x * localScale.x, scale.y * localScale.y};
  f.offset = {scale.x * localOffset.x + offset.x, scale.y * localOffset.y + offset.y};
  return f;
}

Vector2 UIFrame::ToScreen(Vector2 q) const {
  return {(q.x * scale.x + offset.x) * scaleFactor, (q.y * scale.y + offset.y) * scaleFactor};
}

ScreenRect UIFrame::Screen() const {
  Vector2 a = ToScreen(rect.Min());
  Vector2 b = ToScreen(rect.Max());
  // A negative scale mirrors; the rectangle itself stays the right way up.
  return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

UIFrame FrameOf(const GameObject& object) {
  if (const Canvas* c = object.GetComponent<Canvas>()) return c->RootFrame();
  const GameObject* parent = object.ParentObject();
  UIFrame base = parent != nullptr ? FrameOf(*parent) : ScreenFrame(object);
  return base.Child(object);
}

UIRect RectTransform::Rect() const { return FrameOf(gameObject()).rect; }

ScreenRect RectTransform::ScreenBounds() const { return FrameOf(gameObject()).Screen(); }

void RectTransform::SetSize(Vector2 size) {
  const GameObject* parent = gameObject().ParentObject();
  UIRect p = parent != nullptr ? FrameOf(*parent).rect : ScreenFrame(gameObject()).rect;
  sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * p.width, size.y - (anchorMax.y - anchorMin.y) * p.height};
}

void RectTransform::Stretch() {
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  sizeDelta = {0.0f, 0.0f};
  anchoredPosition = {0.0f, 0.0f};
}

void RectTransform::Pin(Vector2 anchor, Vector2 size, Vector2 position) {
  anchorMin = anchor;
  anchorMax = anchor;
  sizeDelta = size;
  anchoredPosition = position;
}

}  // namespace engine
