/*
 * Sets the canvas scaler from the screen's aspect, at start and again when Update sees a new size.
 */
#include "game/match/ReScaleCanvas.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/ui/Canvas.h"

void ReScaleCanvas::Reflect(engine::Reflector& r) {
  r.Field("w", w);
  r.Field("h", h);
  r.Field("ratioMin", ratioMin);
  r.Field("ratioMax", ratioMax);
}

float ReScaleCanvas::MatchFor(float aspect) const {
  // An empty or reversed range becomes a plain switch, avoiding a division by zero. With the
  // defaults, 1080 by 1920 is 0.5625 and gives 0.375.
  if (ratioMax <= ratioMin) return aspect >= ratioMax ? 1.0f : 0.0f;
  return std::clamp((aspect - ratioMin) / (ratioMax - ratioMin), 0.0f, 1.0f);
}

void ReScaleCanvas::ReScale() {
  engine::Vector2 screen = engine::Screen::Size(app());
  // Stored before the height check, so an unusable size is not retried each frame.
  lastScreen_ = screen;
  if (screen.y <= 0.0f) return;
  if (auto* scaler = GetComponent<engine::CanvasScaler>()) {
    scaler->referenceResolution = {w, h};
    scaler->matchWidthOrHeight = MatchFor(screen.x / screen.y);
  }
}
