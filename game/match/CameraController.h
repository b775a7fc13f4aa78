#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/render/Camera.h"
#include "game/core/GameSession.h"

// Fits the board to any screen and shakes the camera when a goal falls.
class CameraController : public engine::Component {
  ENGINE_COMPONENT(CameraController)

 public:
  static CameraController* Instance() { return instance.Get(); }

  void Reflect(engine::Reflector& r) override;
  void Awake() override { instance = this; }
  void Start() override;
  // A desktop window can change shape at any time.
  void Update() override {
    if (engine::Screen::Size(app()) != fittedScreen_) Resize();
  }

  // Sets the main camera's half-height so the whole board shows: its full height on a screen
  // wider than the board, else its full width.
  void Resize();
  // A short shake of the given strength; the camera comes back to its rest position exactly.
  void Shark(float sharkLeght);

  engine::Vector2 boardSize{10.0f, 16.0f};
  engine::Ref<engine::Camera> camera;
  engine::Vector3 firstPos;

 private:
  static inline SessionRef<CameraController> instance;
  engine::Vector2 fittedScreen_;
};
