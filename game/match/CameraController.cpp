#include "game/match/CameraController.h"

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/tween/TweenSystem.h"

void CameraController::Reflect(engine::Reflector& r) {
  r.Field("boardSize", boardSize);
  r.Field("camera", camera);
}

void CameraController::Start() {
  if (!camera) camera = engine::Camera::Main(app());
  Resize();
  firstPos = transform().Position();
}

void CameraController::Resize() {
  engine::Camera* main = engine::Camera::Main(app());
  if (main == nullptr || boardSize.x <= 0.0f || boardSize.y <= 0.0f) return;
  engine::Vector2 screen = engine::Screen::Size(app());
  fittedScreen_ = screen;
  if (screen.x <= 0.0f || screen.y <= 0.0f) return;
  float height = screen.x / screen.y > boardSize.x / boardSize.y ? boardSize.y : boardSize.x * screen.y / screen.x;
  main->orthographicSize = 0.5f * height;
}

void CameraController::Shark(float sharkLeght) {
  if (!camera) return;
  engine::Ref<engine::Camera> target = camera;
  engine::Vector3 rest = firstPos;
  engine::TweenSystem::Of(app()).ShakePosition(camera->transform(), 0.1f, sharkLeght, 10, 90.0f, true).OnComplete([target, rest] {
    if (target) target->transform().SetLocalPosition(rest);
  });
}
