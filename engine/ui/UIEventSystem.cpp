/*
 * Turns the frame's events into calls on controls and lists. OnFrameStart handles the events in
 * order and then refreshes the mouse hover. Presses, releases, the wheel and hovering find their
 * target through ControlAt, which walks up from the first hit of RaycastAll; IsOverUI uses the
 * same hits but keeps its answers for the frame. What a pointer pressed stays in pointers_ until
 * its release, held through Ref and checked for null when it is used again.
 */
#include "engine/ui/UIEventSystem.h"

#include <algorithm>

#include "engine/loop/Application.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIElement.h"

namespace engine {

UIEventSystem& UIEventSystem::Of(Application& app) {
  if (UIEventSystem* existing = app.GetSystem<UIEventSystem>()) return *existing;
  return app.AddSystem(std::make_unique<UIEventSystem>(app));
}

void UIEventSystem::OnFrameStart(Application& app) {
  for (const AppEvent& e : app.FrameEvents()) Handle(e);
  // Windows open and close under a still mouse too.
  auto mouse = pointers_.find(0);
  // Runs after the events so that it sees the mouse's final position this frame. A held mouse
  // passes nullopt, which takes the highlight away until the button is released.
  Hover(mouse != pointers_.end() && !mouse->second.down ? std::optional<Vector2>(mouse->second.position) : std::nullopt);
}

void UIEventSystem::Handle(const AppEvent& e) {
  Vector2 p{e.x, e.y};
  switch (e.type) {
    case AppEventType::PointerDown:
      PointerDown(e.pointer, p);
      break;
    case AppEventType::PointerMove:
      PointerMove(e.pointer, p);
      break;
    case AppEventType::PointerUp:
      PointerUp(e.pointer, p, false);
      break;
    case AppEventType::PointerCancel:
      PointerUp(e.pointer, p, true);
      break;
    case AppEventType::FocusLost:
      // Releases may never come while the game is in the background.
      CancelAll();
      break;
    case AppEventType::Wheel:
      Wheel(p, {e.wheelX, e.wheelY});
      break;
    case AppEventType::KeyDown:
      // Keys reach the selected control only when it is an InputField; for another kind, or no
      // selection, the cast gives null and the key is dropped.
      if (auto* field = dynamic_cast<InputField*>(selected_.Get())) field->OnKeyDown(e.key);
      break;
    case AppEventType::TextInput:
      if (auto* field = dynamic_cast<InputField*>(selected_.Get())) field->OnTextInput(e.text);
      break;
    default:
      break;
  }
}

std::vector<Canvas*> UIEventSystem::Canvases() const {
  std::vector<Canvas*> canvases;
  // The same order the renderer draws in: scene by scene, creation order, then a stable sort.
  SceneManager::Of(app_).ForEachScene([&](Scene& scene) {
    for (Canvas* c : scene.FindObjectsOfType<Canvas>()) {
      if (c->IsActiveAndEnabled()) canvases.push_back(c);
    }
  });
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->SortingOrder() < b->SortingOrder(); });
  return canvases;
}

std::vector<UIElement*> UIEventSystem::RaycastAll(Vector2 screenPoint) {
  std::vector<UIElement*> hits;
  std::vector<Canvas*> canvases = Canvases();
  std::vector<UIElement*> inCanvas;
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    inCanvas.clear();
    (*it)->Raycast(screenPoint, inCanvas);
    // Both orders are reversed to put the topmost first: canvases A then B, with hits a1, a2 and
    // b1, give b1, a2, a1.
    hits.insert(hits.end(), inCanvas.rbegin(), inCanvas.rend());
  }
  return hits;
}

std::optional<Vector2> UIEventSystem::PointerPosition(int64_t pointerId) const {
  const std::vector<AppEvent>& events = app_.FrameEvents();
  // Searched backwards for the newest position. This covers events not handled yet, and a finger
  // whose entry PointerUp has already erased.
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    bool pointer = it->type == AppEventType::PointerDown || it->type == AppEventType::PointerMove ||
                   it->type == AppEventType::PointerUp || it->type == AppEventType::PointerCancel;
    if (pointer && it->pointer == pointerId) return Vector2{it->x, it->y};
  }
  if (auto it = pointers_.find(pointerId); it != pointers_.end()) return it->second.position;
  return std::nullopt;
}

bool UIEventSystem::IsPointerOverUI(int64_t pointerId) {
  std::optional<Vector2> p = PointerPosition(pointerId);
  return p.has_value() && IsOverUI(*p);
}

uint64_t UIEventSystem::StructureKey() const {
  uint64_t key = 1469598103934665603ull;
  // Each step builds on the previous key, so the order of the scenes counts as well as their
  // values. Unsigned overflow wraps, which is well defined.
  auto mix = [&key](uint64_t v) { key = (key ^ v) * 1099511628211ull; };
  SceneManager::Of(app_).ForEachScene([&](Scene& scene) {
    mix(scene.Id());
    mix(scene.StructureVersion());
  });
  return key;
}

bool UIEventSystem::IsOverUI(Vector2 screenPoint) {
  const int64_t frame = app_.time().frameCount;
  const uint64_t structure = StructureKey();
  // The stored answers all share one frame and structure key, so testing the first is enough to
  // drop or keep the whole list.
  if (!overUI_.empty() && (overUI_.front().frame != frame || overUI_.front().structure != structure)) overUI_.clear();
  for (const OverUIAnswer& a : overUI_) {
    if (a.point == screenPoint) return a.over;
  }
  bool over = !RaycastAll(screenPoint).empty();
  overUI_.push_back({frame, structure, screenPoint, over});
  return over;
}

bool UIEventSystem::IsPointerCaptured(int64_t pointerId) const {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end() || !it->second.down) return false;
  return it->second.dragging || it->second.pressed;
}

Selectable* UIEventSystem::ControlAt(Vector2 p, ScrollRect** scroll) {
  if (scroll != nullptr) *scroll = nullptr;
  std::vector<UIElement*> hits = RaycastAll(p);
  if (hits.empty()) return nullptr;
  Selectable* control = nullptr;
  // Only the topmost hit is followed. If neither it nor its parents hold a control, the result is
  // nullptr, and elements beneath it are not tried.
  for (GameObject* o = &hits.front()->gameObject(); o != nullptr; o = o->ParentObject()) {
    for (std::size_t i = 0; i < o->ComponentCount(); ++i) {
      Component& c = o->ComponentAt(i);
      if (c.IsPendingDestroy() || !c.IsActiveAndEnabled()) continue;
      if (auto* s = dynamic_cast<Selectable*>(&c); s != nullptr && control == nullptr) control = s;
      if (auto* r = dynamic_cast<ScrollRect*>(&c); r != nullptr && scroll != nullptr && *scroll == nullptr) *scroll = r;
    }
    // Without a scroll argument the walk ends at the first control; with one it goes on until a
    // list is found too. An object with a Canvas ends it either way, after its own components were
    // examined.
    bool done = control != nullptr && (scroll == nullptr || *scroll != nullptr);
    if (done || o->GetComponent<Canvas>() != nullptr) break;
  }
  return control;
}

void UIEventSystem::PointerDown(int64_t id, Vector2 p) {
  if (auto it = pointers_.find(id); it != pointers_.end() && it->second.down) {
    PointerUp(id, it->second.position, true);  // its release never came
  }
  ScrollRect* scroll = nullptr;
  Selectable* control = ControlAt(p, &scroll);
  // Pressing anywhere but the field being edited ends the editing.
  if (Selectable* current = selected_.Get(); current != nullptr && current != control) SetSelected(nullptr);
  Pointer& pointer = pointers_[id];
  // The mouse keeps its entry between presses, so the old state is wiped before the new press is
  // recorded.
  pointer = Pointer{};
  pointer.position = p;
  pointer.pressPosition = p;
  pointer.down = true;
  pointer.pressed = control;
  pointer.scroll = scroll;
  if (control != nullptr) control->OnPointerDown({id, p, p});
}

void UIEventSystem::PointerMove(int64_t id, Vector2 p) {
  Pointer& pointer = pointers_[id];  // a mouse that only hovers is still tracked
  Vector2 delta = p - pointer.position;
  pointer.position = p;
  if (!pointer.down) return;
  if (!pointer.dragging && pointer.scroll && Vector2::Distance(p, pointer.pressPosition) >= dragThreshold) {
    pointer.dragging = true;
    // Counted from the press so that movement below the threshold is not lost: with a threshold of
    // 10, a press at x 100 moving to 106 and then 112 drags by 12, not 6.
    delta = p - pointer.pressPosition;  // the list catches up with the finger
    // The control is let go as the list takes over. It gets OnPointerUp but no OnPointerClick, so
    // dragging a list by one of its buttons does not click the button.
    Ref<Selectable> released = pointer.pressed;
    pointer.pressed.Reset();
    if (Selectable* s = released.Get()) s->OnPointerUp({id, p, pointer.pressPosition});
    if (ScrollRect* s = pointer.scroll.Get()) s->OnBeginDrag();
  }
  if (pointer.dragging) {
    if (ScrollRect* s = pointer.scroll.Get()) s->OnDrag(delta);
    return;
  }
  if (Selectable* s = pointer.pressed.Get()) {
    Vector2 press = pointer.pressPosition;
    s->OnPointerHeld({id, p, press}, ControlAt(p) == s);
  }
}

void UIEventSystem::PointerUp(int64_t id, Vector2 p, bool cancelled) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  // The copy lets the table be updated before any callback runs, so a callback that asks
  // IsPointerCaptured already finds this pointer free.
  Pointer ended = it->second;
  if (id == 0) {
    // The mouse entry is reset rather than erased because OnFrameStart needs its position for
    // hovering.
    it->second = Pointer{};
    it->second.position = p;
  } else {
    pointers_.erase(it);  // a finger that lifted is gone
  }
  if (!ended.down) return;
  if (ended.dragging) {
    if (ScrollRect* s = ended.scroll.Get()) s->OnEndDrag();
    return;
  }
  Selectable* s = ended.pressed.Get();
  if (s == nullptr) return;
  PointerEvent e{id, p, ended.pressPosition};
  // Settled before OnPointerUp, which might change what lies under the pointer. Interactability is
  // asked afterwards, so a control that its release made non-interactable gets no click.
  bool over = !cancelled && ControlAt(p) == s;
  s->OnPointerUp(e);
  if (over && s->IsInteractable()) s->OnPointerClick(e);
}

void UIEventSystem::CancelAll() {
  // Collected first because PointerUp erases finger entries from pointers_, which would invalidate
  // the iterator of a loop over the map.
  std::vector<std::pair<int64_t, Vector2>> held;
  for (const auto& [id, pointer] : pointers_) {
    if (pointer.down) held.emplace_back(id, pointer.position);
  }
  for (const auto& [id, position] : held) PointerUp(id, position, true);
}

void UIEventSystem::Wheel(Vector2 p, Vector2 notches) {
  ScrollRect* scroll = nullptr;
  // Called for the list alone; the control is ignored, so the wheel also scrolls while over a
  // button inside the list.
  ControlAt(p, &scroll);
  if (scroll != nullptr) scroll->OnWheel(notches);
}

void UIEventSystem::Hover(std::optional<Vector2> p) {
  Selectable* over = p ? ControlAt(*p) : nullptr;
  // This runs every frame, so the early return limits SetHovered to actual changes.
  if (hovered_.Get() == over) return;
  Ref<Selectable> old = hovered_;
  hovered_ = over;
  if (Selectable* o = old.Get()) o->SetHovered(false);
  if (over != nullptr) over->SetHovered(true);
}

void UIEventSystem::SetSelected(Selectable* selectable) {
  if (selected_.Get() == selectable) return;
  Ref<Selectable> old = selected_;
  selected_ = selectable;
  if (Selectable* o = old.Get()) o->OnDeselect();
  // OnDeselect may select something else in turn; the second check keeps OnSelect from a control
  // that has already lost the selection.
  if (selectable != nullptr && selected_.Get() == selectable) selectable->OnSelect();
}

}  // namespace engine
