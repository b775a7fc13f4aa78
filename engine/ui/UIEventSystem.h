#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/loop/Backend.h"
#include "engine/loop/FrameSystem.h"
#include "engine/math/Vector2.h"
#include "engine/object/Ref.h"

namespace engine {

class Application;
class Canvas;
class ScrollRect;
class Selectable;
class UIElement;

// Routes the frame's pointer, key and text events to the interface, at the start of every
// frame before any component's Update, and answers hit tests.
//
// An element takes touches when its object is active, the element is enabled, raycastTarget is
// set, its colour's alpha is above 0, no CanvasGroup above it has blocksRaycasts off, the
// point lies inside its screen rectangle and inside every ScrollRect or RectMask clip above it.
// Its canvas must be active and enabled. The topmost element is the one drawn last: canvases by
// sortingOrder (for equal orders, the one the renderer draws later), then within a canvas the
// later sibling, and a child above its parent.
//
// A press goes to the first enabled Selectable found from the topmost element up through its
// parents, so whatever covers a button (a popup's dimmer, a panel) keeps it from being pressed.
// A press that starts inside a ScrollRect and moves more than dragThreshold pixels becomes a
// drag of that list instead. A mouse wheel scrolls the innermost list under the pointer.
//
// The mouse (pointer 0) hovers: the control it would press is told, so it can light up.
class UIEventSystem final : public FrameSystem {
 public:
  // The application's event system, added on first use. Canvases add it when they wake; adding
  // it at start-up keeps that from happening in the middle of a frame.
  static UIEventSystem& Of(Application& app);
  explicit UIEventSystem(Application& app) : app_(app) {}

  void OnFrameStart(Application& app) override;

  // Every element under `screenPoint` (pixels, origin bottom-left), topmost first.
  std::vector<UIElement*> RaycastAll(Vector2 screenPoint);
  // Whether the pointer is over an element that takes touches: for the game's own touch
  // handling, so a tap on a button does not also move a paddle. Uses the pointer's latest
  // position, this frame's events included whenever it is asked. A finger that lifted counts
  // in the frame it lifted and not after; the mouse (pointer 0) is always somewhere.
  bool IsPointerOverUI(int64_t pointerId = 0);
  // Whether any element that takes touches lies under `screenPoint`. Asked by every paddle
  // each frame, so the answer is kept for the frame while the scenes' structure stands.
  bool IsOverUI(Vector2 screenPoint);
  std::optional<Vector2> PointerPosition(int64_t pointerId) const;
  // Whether that pointer is pressing an interface control or dragging a list.
  bool IsPointerCaptured(int64_t pointerId) const;

  // Canvases in the order they are drawn (bottom first).
  std::vector<Canvas*> Canvases() const;

  // The control that has the keyboard (an input field being edited), or nullptr.
  Selectable* Selected() const { return selected_.Get(); }
  void SetSelected(Selectable* selectable);

  float dragThreshold = 10.0f;  // pixels

 private:
  struct Pointer {
    Vector2 position;
    Vector2 pressPosition;
    bool down = false;
    bool dragging = false;
    Ref<Selectable> pressed;
    Ref<ScrollRect> scroll;
  };

  void Handle(const AppEvent& e);
  void PointerDown(int64_t id, Vector2 p);
  void PointerMove(int64_t id, Vector2 p);
  void PointerUp(int64_t id, Vector2 p, bool cancelled);
  void CancelAll();
  void Wheel(Vector2 p, Vector2 notches);
  // The mouse's hover moves to whatever it would press at `p` (nothing while it is held).
  void Hover(std::optional<Vector2> p);
  // The control a press at `p` goes to, and the list it may drag.
  Selectable* ControlAt(Vector2 p, ScrollRect** scroll = nullptr);

  // The scenes and their structure versions, in one number.
  uint64_t StructureKey() const;

  struct OverUIAnswer {
    int64_t frame = -1;
    uint64_t structure = 0;
    Vector2 point;
    bool over = false;
  };

  Application& app_;
  std::vector<OverUIAnswer> overUI_;  // this frame's answers, one per point asked
  std::map<int64_t, Pointer> pointers_;
  Ref<Selectable> selected_;
  Ref<Selectable> hovered_;
};

}  // namespace engine
