/*
 * Maps a point of the element's screen bounds through the main camera and flattens it to z 0,
 * giving a default vector when the camera or RectTransform is absent.
 */
#include "game/frames/WorldPointOf.h"

#include "engine/loop/Application.h"
#include "engine/object/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

engine::Vector3 WorldPointOf(engine::Application& app, const engine::GameObject& ui, float across) {
  engine::Camera* camera = engine::Camera::Main(app);
  const auto* rect = ui.GetComponent<engine::RectTransform>();
  if (camera == nullptr || rect == nullptr) return {};
  engine::ScreenRect r = rect->ScreenBounds();
  // Bounds starting at x 100 and 200 wide, with `across` 0.2, give screen x 140.
  engine::Vector3 world = camera->ScreenToWorldPoint({r.x + across * r.width, r.y + 0.5f * r.height, 0.0f});
  return {world.x, world.y, 0.0f};
}
