/*
 * Shows one hint at a time through a routine that fills the box, waits a frame, fits its height to
 * the text, waits again, and then pushes it back inside the canvas. After the given time it hides
 * the box and calls back. The box's own active flag is the busy state: Show tests it, and Run and
 * OnDisable clear it.
 */
#include "game/frames/Tooltip.h"

#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "game/core/GameHost.h"

Tooltip* Tooltip::Instance() {
  if (!instance) {
    engine::Application* app = GameHost::App();
    instance = app != nullptr ? engine::SceneManager::Of(*app).FindObjectOfType<Tooltip>() : nullptr;
  }
  return instance.Get();
}

// Scales and offsets the object's centre to where it is drawn, then subtracts the canvas middle. A
// point drawn at x 700 on a canvas whose middle is at 500 gives 200.
engine::Vector3 Tooltip::CanvasPoint(const engine::GameObject& uiObject) {
  engine::UIFrame frame = engine::FrameOf(uiObject);
  engine::Vector2 centre = frame.rect.Center();
  engine::Vector2 drawn{centre.x * frame.scale.x + frame.offset.x, centre.y * frame.scale.y + frame.offset.y};
  engine::Vector2 middle = frame.canvas != nullptr ? frame.canvas->RootRect().Center() : engine::Vector2{};
  return {drawn.x - middle.x, drawn.y - middle.y, 0.0f};
}

void Tooltip::Reflect(engine::Reflector& r) {
  r.Field("tooltip", tooltip);
  r.Field("content", content);
  r.Field("point", point);
}

void Tooltip::OnDisable() {
  if (tooltip) tooltip->gameObject().SetActive(false);
  if (point) point->gameObject().SetActive(false);
}

bool Tooltip::Showing() const { return tooltip && tooltip->gameObject().ActiveSelf(); }

float Tooltip::BoxWidth() const { return tooltip ? tooltip->Rect().width : 0.0f; }

float Tooltip::CanvasWidth() const {
  const engine::Canvas* canvas = content ? content->GetCanvas() : nullptr;
  return canvas != nullptr ? canvas->RootRect().width : 0.0f;
}

// Half the width to each side of the anchored position, which is the true edge for a box pivoted
// at its centre.
engine::Vector2 Tooltip::tooltipLeft() const {
  if (!tooltip) return {};
  return {tooltip->anchoredPosition.x - BoxWidth() * 0.5f, tooltip->anchoredPosition.y};
}

engine::Vector2 Tooltip::tooltipRight() const {
  if (!tooltip) return {};
  return {tooltip->anchoredPosition.x + BoxWidth() * 0.5f, tooltip->anchoredPosition.y};
}

void Tooltip::Show(const std::string& text, engine::Vector3 target, float time, std::function<void()> complete) {
  if (!tooltip || Showing()) return;
  StartRoutine(Run(text, target, time, std::move(complete)));
}

// The text and callback are taken by value, since the routine outlives the call to Show that
// supplied them.
engine::Routine Tooltip::Run(std::string text, engine::Vector3 target, float time, std::function<void()> complete) {
  if (content) content->text = text;
  if (point) point->gameObject().SetActive(true);
  tooltip->gameObject().SetActive(true);
  // The marker hangs under the box, so the box sits its height above the spot.
  float markerHeight = point ? point->Rect().height : 0.0f;
  tooltip->anchoredPosition = {target.x, target.y + markerHeight};
  co_await engine::Wait::EndOfFrame();

  // Once more with the new text in place, so the box is measured around it: the text fills
  // the box less its margins, and the box grows to the text's height.
  tooltip->gameObject().SetActive(false);
  tooltip->gameObject().SetActive(true);
  if (content) {
    if (auto* text = content->rectTransform()) {
      // The difference in height is the margin to keep: a box of 100 around a text area of 60
      // leaves 40, so text measuring 90 makes the box 130.
      float margins = tooltip->Rect().height - text->Rect().height;
      tooltip->sizeDelta.y = content->Measure(text->Rect().width).y + margins;
    }
  }
  co_await engine::Wait::EndOfFrame();

  // Edges are compared with half the canvas because x is 0 at its centre. On a canvas 1000 wide, a
  // box of 300 at x 400 ends at 550, 50 too far, and moves to 350.
  float halfCanvas = CanvasWidth() * 0.5f;
  float pastRight = tooltipRight().x - halfCanvas;
  float pastLeft = tooltipLeft().x + halfCanvas;
  if (pastRight > 0.0f) {
    tooltip->anchoredPosition.x -= pastRight;
  } else if (pastLeft < 0.0f) {
    tooltip->anchoredPosition.x += std::fabs(pastLeft);
  }
  // The marker's x is relative to the box, so it takes back the shift: target 400 less box 350
  // puts it at 50.
  if (point) point->anchoredPosition.x = target.x - tooltip->anchoredPosition.x;
  co_await engine::Wait::Seconds(time);

  tooltip->gameObject().SetActive(false);
  if (point) point->gameObject().SetActive(false);
  // Called last, when Showing is already false, so the callback can show the next hint.
  if (complete) complete();
}
