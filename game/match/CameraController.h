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
  // A desktop window can change shape at any time, and a banner may come and go.
  void Update() override;

  // Sets the main camera's half-height so the whole board shows: its full height on a screen
  // wider than the board, else its full width. While a banner shows at the top, the board is
  // fitted to the screen below it, and the camera moves up so the table never lies under it.
  void Resize();
  // A short shake of the given strength; the camera comes back to its rest position exactly.
  void Shark(float sharkLeght);

  engine::Vector2 boardSize{10.0f, 16.0f};
  engine::Ref<engine::Camera> camera;
  engine::Vector3 firstPos;

 private:
  static inline SessionRef<CameraController> instance;
  float BannerPixels();

  engine::Vector2 fittedScreen_;
  float fittedBanner_ = 0.0f;
  engine::Vector3 fittedUp_;
  // Where the controller stood before any banner moved it.
  engine::Vector3 restPos_;
  bool rested_ = false;
};
