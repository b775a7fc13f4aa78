#pragma once

#include <functional>
#include <string>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/object/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameSession.h"

// A hint box that points at a spot of the screen for a while, kept inside the canvas
// sideways with its marker still on the spot.
//
// Spots are in canvas units measured from the canvas' centre (x right, y up), the frame the box
// is placed in; CanvasPoint gives that spot for an interface object.
class Tooltip : public engine::Component {
  ENGINE_COMPONENT(Tooltip)

 public:
  static Tooltip* Instance();
  // The middle of `uiObject` as it is drawn, as a spot for Show.
  static engine::Vector3 CanvasPoint(const engine::GameObject& uiObject);

  void Reflect(engine::Reflector& r) override;
  // A hint cut short by hiding the tooltip goes away with it, so the next one can show.
  void OnDisable() override;

  // Ignored while a hint is showing.
  void Show(const std::string& text, engine::Vector3 target, float time, std::function<void()> complete = {});
  bool Showing() const;

  // The box's anchored position moved to its left or right edge.
  engine::Vector2 tooltipLeft() const;
  engine::Vector2 tooltipRight() const;

  engine::Ref<engine::RectTransform> tooltip;
  engine::Ref<engine::Text> content;
  engine::Ref<engine::RectTransform> point;

 private:
  engine::Routine Run(std::string text, engine::Vector3 target, float time, std::function<void()> complete);
  float BoxWidth() const;
  float CanvasWidth() const;

  static inline SessionRef<Tooltip> instance;
};
