#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/Reflect.h"
#include "engine/math/Vector2.h"
#include "engine/render/Renderable.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class UIElement;

// The root of an interface: draws the UI elements of its subtree in screen pixels, parents
// before children and siblings in order (later ones on top), skipping inactive objects.
// Canvases are drawn after the world, in ascending sortingOrder; one with a higher order is
// above another for touches too. A canvas further down inside another canvas is a root of its
// own: the outer one leaves that subtree alone.
//
// Without a CanvasScaler one canvas unit is one pixel.
class Canvas final : public Renderable {
  ENGINE_COMPONENT(Canvas)

 public:
  void Reflect(Reflector& r) override;
  void Awake() override;

  Space RenderSpace() const override { return Space::Interface; }
  void Render(RenderContext& context) override;

  // Screen pixels per canvas unit.
  float ScaleFactor() const;
  // The whole canvas in canvas units: the screen divided by the scale factor.
  UIRect RootRect() const;
  UIFrame RootFrame() const;
  // The pixels the canvas fits: the picture being drawn while drawing, otherwise the screen.
  Vector2 ScreenSize() const;

  // Runs the layout groups and scroll views of the subtree, deepest first, so that a group
  // sized by its children is measured before its own parent arranges it. Drawing and touches
  // call it; code that reads positions right after changing a list may too.
  void UpdateLayout();

  // The elements that take touches at `screenPoint`, in drawing order (bottom first). See
  // UIEventSystem for what counts.
  void Raycast(Vector2 screenPoint, std::vector<UIElement*>& out);

 private:
  std::optional<Vector2> drawSize_;
  // Where UpdateLayout has work, as of the scene's structure version it was found at.
  std::vector<GameObject*> layoutHolders_;
  const Scene* layoutScene_ = nullptr;
  uint64_t layoutVersion_ = 0;
};

// Makes a canvas fit screens of every size. With ScaleWithScreenSize the canvas is laid out
// as if the screen had the reference resolution: the scale factor is
//   2 ^ lerp(log2(width / refWidth), log2(height / refHeight), matchWidthOrHeight)
// so 0 follows the width, 1 the height, and values between blend the two evenly on a log scale
// (a screen twice as wide and half as tall keeps the scale 1 at 0.5).
enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

template <>
struct EnumNames<ScaleMode> {
  static constexpr std::array<std::pair<std::string_view, ScaleMode>, 2> entries{
      {{"ConstantPixelSize", ScaleMode::ConstantPixelSize}, {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}}};
};

class CanvasScaler final : public Component {
  ENGINE_COMPONENT(CanvasScaler)

 public:
  void Reflect(Reflector& r) override;

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  float scaleFactor = 1.0f;  // ConstantPixelSize only
  Vector2 referenceResolution{1080.0f, 1920.0f};
  float matchWidthOrHeight = 0.0f;
  // Canvas units per sprite unit: sprites keep pixelsPerUnit / this many pixels per unit.
  float referencePixelsPerUnit = 100.0f;

  float ScaleFactorFor(Vector2 screenSize) const;
  static float MatchScale(Vector2 screenSize, Vector2 reference, float match);
};

// Fades, locks or lets touches through a whole subtree (a popup, a panel): its alpha
// multiplies everything drawn below it, interactable = false makes the buttons below ignore
// presses, blocksRaycasts = false makes the elements below invisible to touches.
class CanvasGroup final : public Component, public IAlphaTarget {
  ENGINE_COMPONENT(CanvasGroup)

 public:
  void Reflect(Reflector& r) override;

  float Alpha() const override { return alpha; }
  void SetAlpha(float value) override { alpha = value; }

  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// What the canvas knows about an object while walking its subtree: the frame, and what the
// groups and clips above it say.
struct UIVisit {
  UIFrame frame;
  float alpha = 1.0f;
  bool blocksRaycasts = true;
  bool interactable = true;
  std::optional<ScreenRect> clip;  // screen pixels
};

// Walks the canvas' active subtree in drawing order. `before` sees each object before its
// children, `after` once they are done; either may be empty. Nested canvases are skipped.
void VisitUI(const Canvas& canvas, const std::function<void(GameObject&, const UIVisit&)>& before,
             const std::function<void(GameObject&, const UIVisit&)>& after);

// The overlap of two screen rectangles (empty, not negative, when they do not meet).
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b);

// True when nothing above `object` (groups included) stops it from taking presses.
bool GroupsAllowInteraction(const GameObject& object);

}  // namespace engine
