#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/object/Component.h"

namespace engine {

class Application;

// An orthographic camera looking down +z from its transform. Screen points are pixels with the
// origin at the bottom-left; their z is a depth along the view, so a point at depth 0 comes out
// at the camera's own z.
class Camera : public Component {
  ENGINE_COMPONENT(Camera)

 public:
  void Reflect(Reflector& r) override;

  // Half the visible height in world units.
  float orthographicSize = 5.0f;
  Color backgroundColor{0.047f, 0.055f, 0.11f, 1.0f};
  // Cameras draw in ascending depth; the main camera is the one tagged "MainCamera".
  int depth = 0;

  // Width over height of the screen, unless set (0 = follow the screen).
  float Aspect() const;
  void SetAspect(float aspect) { aspectOverride_ = aspect; }
  Vector2 ScreenSize() const;

  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;

  // The first active camera tagged "MainCamera" in the loaded scenes, else the first camera.
  static Camera* Main(Application& app);

 private:
  float aspectOverride_ = 0.0f;
};

// The size of the screen being drawn or touched, in pixels.
struct Screen {
  static Vector2 Size(Application& app);
};

}  // namespace engine
