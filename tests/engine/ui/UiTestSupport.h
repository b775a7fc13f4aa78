#pragma once

#include <string>
#include <vector>

#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIElement.h"
#include "engine/ui/UIEventSystem.h"
#include "tests/support/EngineTestSupport.h"

namespace uitest {

using engine::Vector2;

// A canvas at the root of the active scene with the game's reference resolution.
inline engine::Canvas& MakeCanvas(engine::Scene& scene, const std::string& name = "Canvas", int sortingOrder = 0,
                                  float match = 0.0f) {
  engine::GameObject& o = scene.CreateObject(name);
  o.AddComponent<engine::RectTransform>();
  auto& scaler = o.AddComponent<engine::CanvasScaler>();
  scaler.matchWidthOrHeight = match;
  auto& canvas = o.AddComponent<engine::Canvas>();
  canvas.sortingOrder = sortingOrder;
  return canvas;
}

// An object with a RectTransform pinned by its bottom-left corner at `min` (canvas units of the
// parent's rectangle, which starts at the canvas origin for a full-screen parent).
inline engine::GameObject& MakeBox(engine::GameObject& parent, const std::string& name, Vector2 min, Vector2 size) {
  engine::GameObject& o = parent.scene().CreateObject(name, &parent.transform());
  auto& rt = o.AddComponent<engine::RectTransform>();
  rt.anchorMin = {0.0f, 0.0f};
  rt.anchorMax = {0.0f, 0.0f};
  rt.pivot = {0.0f, 0.0f};
  rt.sizeDelta = size;
  rt.anchoredPosition = min;
  return o;
}

// Fills its parent.
inline engine::GameObject& MakeFill(engine::GameObject& parent, const std::string& name) {
  engine::GameObject& o = parent.scene().CreateObject(name, &parent.transform());
  o.AddComponent<engine::RectTransform>().Stretch();
  return o;
}

inline void Push(enginetest::HeadlessApp& h, engine::AppEventType type, float x, float y, int64_t pointer = 0) {
  h.backend->Push(engine::AppEvent::Pointer(type, pointer, x, y));
}

// Down and up at one point, delivered in one frame.
inline void Tap(enginetest::HeadlessApp& h, float x, float y, int64_t pointer = 0) {
  Push(h, engine::AppEventType::PointerDown, x, y, pointer);
  Push(h, engine::AppEventType::PointerUp, x, y, pointer);
  h.Frames(1);
}

inline std::vector<std::string> Names(const std::vector<engine::UIElement*>& hits) {
  std::vector<std::string> names;
  for (const engine::UIElement* e : hits) names.push_back(e->gameObject().Name());
  return names;
}

}  // namespace uitest
