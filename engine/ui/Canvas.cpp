/*
 * Lays out, hit-tests and draws an interface subtree through one shared recursive walk. VisitUI
 * starts from the root frame and hands each object a UIVisit with its frame and the alpha, flags
 * and clip gathered from its ancestors; Raycast and Render differ in what their callbacks do with
 * it. Both run UpdateLayout first, so the walk derives its frames from positions that are up to
 * date. While Render runs, drawSize_ replaces the backend's size, so scale, layout and frames all
 * follow the picture being drawn.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/math/Mathf.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UIEventSystem.h"

namespace engine {

void Canvas::Reflect(Reflector& r) { r.Field("sortingOrder", sortingOrder); }

void Canvas::Awake() {
  // Touches reach a canvas through the event system, so a canvas is enough to get one.
  UIEventSystem::Of(app());
}

Vector2 Canvas::ScreenSize() const {
  if (drawSize_) return *drawSize_;
  Backend& backend = app().backend();
  return {static_cast<float>(backend.Width()), static_cast<float>(backend.Height())};
}

float Canvas::ScaleFactor() const {
  const CanvasScaler* scaler = GetComponent<CanvasScaler>();
  if (scaler == nullptr || !scaler->Enabled()) return 1.0f;
  float s = scaler->ScaleFactorFor(ScreenSize());
  // RootRect divides by this value, so zero, negative, infinite and NaN results all become 1. NaN
  // needs no test of its own: it already fails the comparison.
  return s > 0.0f && std::isfinite(s) ? s : 1.0f;
}

UIRect Canvas::RootRect() const {
  Vector2 screen = ScreenSize();
  float s = ScaleFactor();
  // A 1080x1920 screen at scale 2 gives a canvas of 540x960 units.
  return {0.0f, 0.0f, screen.x / s, screen.y / s};
}

UIFrame Canvas::RootFrame() const {
  UIFrame f;
  f.rect = RootRect();
  f.scaleFactor = ScaleFactor();
  f.canvas = this;
  return f;
}

namespace {
// The objects of the subtree that hold a layout group or a scroll view, in the order the
// layout runs (deepest first), with the same rules as the visit: inactive objects and nested
// canvases are left out.
void CollectLayoutHolders(GameObject& object, bool isRoot, std::vector<GameObject*>& out) {
  if (!object.ActiveInHierarchy() || object.IsPendingDestroy()) return;
  // Without isRoot the canvas being laid out would be turned away by its own Canvas component.
  if (!isRoot && object.GetComponent<Canvas>() != nullptr) return;
  for (std::size_t i = 0; i < object.ChildCount(); ++i) CollectLayoutHolders(object.ChildObject(i), false, out);
  // A disabled group still makes its object a holder. UpdateLayout tests the enabled state each
  // time it runs, so toggling one takes effect without collecting again.
  if (object.GetComponent<VerticalLayoutGroup>() != nullptr || object.GetComponent<ScrollRect>() != nullptr) {
    out.push_back(&object);
  }
}
}  // namespace

void Canvas::UpdateLayout() {
  // Touches and drawing ask every frame; most canvases (the match's above all) hold nothing to
  // lay out, and which objects do changes only with the scene's structure.
  const Scene& scene = gameObject().scene();
  // The list holds raw pointers and is reused only while scene and version both match. The version
  // alone would not do, since two scenes can have the same number. layoutScene_ starts as null, so
  // the first call collects.
  if (layoutScene_ != &scene || layoutVersion_ != scene.StructureVersion()) {
    layoutHolders_.clear();
    CollectLayoutHolders(gameObject(), true, layoutHolders_);
    layoutScene_ = &scene;
    layoutVersion_ = scene.StructureVersion();
  }
  for (GameObject* object : layoutHolders_) {
    // Groups run before the scroll views of the same object, and deeper objects come earlier in
    // the list, so content inside a scroll view is already rebuilt when ClampContent runs.
    for (VerticalLayoutGroup* group : object->GetComponents<VerticalLayoutGroup>()) {
      if (group->IsActiveAndEnabled()) group->Rebuild();
    }
    for (ScrollRect* scroll : object->GetComponents<ScrollRect>()) {
      if (scroll->IsActiveAndEnabled()) scroll->ClampContent();
    }
  }
}

void Canvas::Raycast(Vector2 point, std::vector<UIElement*>& out) {
  UpdateLayout();
  VisitUI(
      *this,
      [&](GameObject& object, const UIVisit& v) {
        if (!v.blocksRaycasts) return;
        if (v.clip && !v.clip->Contains(point)) return;
        if (!v.frame.Screen().Contains(point)) return;
        for (UIElement* e : object.GetComponents<UIElement>()) {
          // Only the element's own colour counts here. One faded out by a CanvasGroup's alpha
          // still takes touches unless that group also turns blocksRaycasts off.
          if (e->IsActiveAndEnabled() && e->raycastTarget && e->color.a > 0.0f) out.push_back(e);
        }
      },
      nullptr);
}

void Canvas::Render(RenderContext& context) {
  drawSize_ = Vector2{static_cast<float>(context.Width()), static_cast<float>(context.Height())};
  UpdateLayout();
  std::optional<ScreenRect> current;
  auto argsFor = [&](const UIVisit& v) {
    float s = v.frame.scaleFactor;
    // The size passed on is the rectangle in pixels before frame.scale, which travels as a
    // separate argument.
    return UIDrawArgs{context, v.frame.Screen(), v.frame.rect.Size() * s, v.frame.scale, s, v.alpha, v.clip};
  };
  auto prepare = [&](const UIVisit& v) {
    // Clipped away entirely: nothing of this object shows.
    if (v.clip && (v.clip->width <= 0.0f || v.clip->height <= 0.0f)) return false;
    // `current` is the clip last set on the context, so objects sharing a clip don't set it again.
    // This holds only because both callbacks below restore v.clip after each element or overlay
    // they draw.
    if (v.clip.has_value() != current.has_value() ||
        (v.clip && (v.clip->x != current->x || v.clip->y != current->y || v.clip->width != current->width ||
                    v.clip->height != current->height))) {
      ApplyClip(context, v.clip);
      current = v.clip;
    }
    return true;
  };
  VisitUI(
      *this,
      [&](GameObject& object, const UIVisit& v) {
        if (v.alpha <= 0.0f || !prepare(v)) return;
        for (UIElement* e : object.GetComponents<UIElement>()) {
          if (!e->IsActiveAndEnabled()) continue;
          e->Draw(argsFor(v));
          // An element may clip for itself (a filled bar); the next one starts from ours.
          ApplyClip(context, v.clip);
        }
      },
      [&](GameObject& object, const UIVisit& v) {
        if (v.alpha <= 0.0f || !prepare(v)) return;
        for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
          Component& c = object.ComponentAt(i);
          auto* overlay = dynamic_cast<IUIOverlay*>(&c);
          if (overlay == nullptr || c.IsPendingDestroy() || !c.IsActiveAndEnabled()) continue;
          overlay->DrawOverlay(argsFor(v));
          ApplyClip(context, v.clip);
        }
      });
  context.ClearClip();
  // From here on, layout and touches measure against the backend's screen again.
  drawSize_.reset();
}

// ---------------------------------------------------------------------------------------------

void CanvasScaler::Reflect(Reflector& r) {
  r.Field("uiScaleMode", uiScaleMode);
  r.Field("scaleFactor", scaleFactor);
  r.Field("referenceResolution", referenceResolution);
  r.Field("matchWidthOrHeight", matchWidthOrHeight);
  r.Field("referencePixelsPerUnit", referencePixelsPerUnit);
}

float CanvasScaler::MatchScale(Vector2 screen, Vector2 reference, float match) {
  // The logarithms below need positive ratios; a missing size on either side means no scaling.
  if (screen.x <= 0.0f || screen.y <= 0.0f || reference.x <= 0.0f || reference.y <= 0.0f) return 1.0f;
  float byWidth = std::log2(screen.x / reference.x);
  float byHeight = std::log2(screen.y / reference.y);
  // With a 1080x1920 reference, a 2160x1920 screen and match 0.5, the logs are 1 and 0, their
  // blend is 0.5 and the scale is about 1.41.
  return std::exp2(Mathf::Lerp(byWidth, byHeight, match));
}

float CanvasScaler::ScaleFactorFor(Vector2 screenSize) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0.0f ? scaleFactor : 1.0f;
  return MatchScale(screenSize, referenceResolution, matchWidthOrHeight);
}

void CanvasGroup::Reflect(Reflector& r) {
  r.Field("alpha", alpha);
  r.Field("interactable", interactable);
  r.Field("blocksRaycasts", blocksRaycasts);
}

// ---------------------------------------------------------------------------------------------

ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
  float x0 = std::max(a.x, b.x);
  float y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width);
  float y1 = std::min(a.y + a.height, b.y + b.height);
  // Spans 0..100 and 150..200 give x0 = 150 and x1 = 100; the width of -50 becomes 0, which
  // callers read as nothing visible.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

namespace {

using Visitor = std::function<void(GameObject&, const UIVisit&)>;

void VisitNode(GameObject& object, const UIVisit& inherited, bool isRoot, const Visitor& before,
               const Visitor& after) {
  if (!object.ActiveInHierarchy() || object.IsPendingDestroy()) return;
  if (!isRoot && object.GetComponent<Canvas>() != nullptr) return;  // draws itself
  // `here` describes this object and goes to both callbacks; `below` adds the clip that only its
  // children get.
  UIVisit here = inherited;
  if (const CanvasGroup* g = object.GetComponent<CanvasGroup>(); g != nullptr && g->IsActiveAndEnabled()) {
    // Nested groups multiply, so 0.5 inside 0.5 draws at 0.25. The two flags can only be switched
    // off on the way down: an inner group can't undo an outer one.
    here.alpha *= Mathf::Clamp01(g->alpha);
    here.blocksRaycasts = here.blocksRaycasts && g->blocksRaycasts;
    here.interactable = here.interactable && g->interactable;
  }
  if (before) before(object, here);

  UIVisit below = here;
  std::optional<ScreenRect> clip;
  // When an object has both, an active scroll view takes precedence and the mask is not consulted.
  if (const ScrollRect* scroll = object.GetComponent<ScrollRect>(); scroll != nullptr && scroll->IsActiveAndEnabled()) {
    clip = scroll->ViewportScreenRect();
  } else if (const RectMask* mask = object.GetComponent<RectMask>(); mask != nullptr && mask->IsActiveAndEnabled()) {
    clip = here.frame.Screen();
  }
  // Intersecting keeps an inner viewport from showing anything outside the outer one.
  if (clip) below.clip = below.clip ? Intersect(*below.clip, *clip) : *clip;

  for (std::size_t i = 0; i < object.ChildCount(); ++i) {
    GameObject& child = object.ChildObject(i);
    UIVisit next = below;
    next.frame = below.frame.Child(child);
    VisitNode(child, next, false, before, after);
  }
  // Overlays are drawn from this call, so they cover the children and are not cut by the clip this
  // object puts on them.
  if (after) after(object, here);
}

}  // namespace

void VisitUI(const Canvas& canvas, const std::function<void(GameObject&, const UIVisit&)>& before,
             const std::function<void(GameObject&, const UIVisit&)>& after) {
  UIVisit start;
  start.frame = canvas.RootFrame();
  VisitNode(canvas.gameObject(), start, true, before, after);
}

bool GroupsAllowInteraction(const GameObject& object) {
  // This climbs past canvas boundaries, while VisitUI starts afresh at each canvas. A locked group
  // around a nested canvas therefore locks the buttons inside that canvas too.
  for (const GameObject* o = &object; o != nullptr; o = o->ParentObject()) {
    if (!o->ActiveInHierarchy()) return false;
    for (const CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
      if (g->IsActiveAndEnabled() && !g->interactable) return false;
    }
  }
  return true;
}

}  // namespace engine
