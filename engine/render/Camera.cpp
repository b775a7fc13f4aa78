/*
 * Converts points between world, viewport (0 to 1 across the view) and screen pixels for an
 * orthographic camera, and picks the main camera. Screen conversions pass through the viewport
 * ones, so both rest on orthographicSize as half the view's height and on Aspect for its width.
 */
#include "engine/render/Camera.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"
#include "engine/render/Renderer2D.h"

namespace engine {

void Camera::Reflect(Reflector& r) {
  r.Field("orthographicSize", orthographicSize);
  r.Field("backgroundColor", backgroundColor);
  r.Field("depth", depth);
}

Vector2 Screen::Size(Application& app) {
  if (Renderer2D* renderer = app.GetSystem<Renderer2D>()) {
    // A renderer's target override takes precedence over the backend's size.
    if (auto size = renderer->TargetOverride()) return *size;
  }
  return {static_cast<float>(app.backend().Width()), static_cast<float>(app.backend().Height())};
}

Vector2 Camera::ScreenSize() const { return Screen::Size(app()); }

float Camera::Aspect() const {
  if (aspectOverride_ > 0.0f) return aspectOverride_;
  Vector2 s = ScreenSize();
  return s.y > 0.0f ? s.x / s.y : 1.0f;
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
  float halfH = orthographicSize;
  float halfW = orthographicSize * Aspect();
  // With size 5 and aspect 2, viewport (0.75, 0.5) becomes local (5, 0): halfway from the centre
  // to the right edge.
  Vector3 local{(v.x * 2.0f - 1.0f) * halfW, (v.y * 2.0f - 1.0f) * halfH, v.z};
  return transform().Position() + transform().Rotation() * local;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  // Undoes ViewportToWorldPoint in reverse order: position first, then rotation.
  Vector3 local = transform().Rotation().Inverse() * (world - transform().Position());
  float halfH = orthographicSize;
  float halfW = orthographicSize * Aspect();
  // A view without extent reports its centre, 0.5, instead of dividing by zero.
  return {halfW != 0.0f ? (local.x / halfW + 1.0f) * 0.5f : 0.5f,
          halfH != 0.0f ? (local.y / halfH + 1.0f) * 0.5f : 0.5f, local.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  Vector2 size = ScreenSize();
  Vector3 viewport{size.x > 0 ? screen.x / size.x : 0.0f, size.y > 0 ? screen.y / size.y : 0.0f, screen.z};
  return ViewportToWorldPoint(viewport);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  Vector2 size = ScreenSize();
  Vector3 v = WorldToViewportPoint(world);
  return {v.x * size.x, v.y * size.y, v.z};
}

// The first active camera tagged MainCamera wins, otherwise the first active one; null when there
// is none.
Camera* Camera::Main(Application& app) {
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  SceneManager::Of(app).ForEachScene([&](Scene& scene) {
    for (Camera* c : scene.FindObjectsOfType<Camera>()) {
      if (!c->IsActiveAndEnabled()) continue;
      if (first == nullptr) first = c;
      if (tagged == nullptr && c->gameObject().CompareTag("MainCamera")) tagged = c;
    }
  });
  return tagged != nullptr ? tagged : first;
}

}  // namespace engine
