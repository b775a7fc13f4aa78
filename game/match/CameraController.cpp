/*
 * Fits an orthographic camera to the board, and does so again when the screen size, the banner
 * height or, under a banner, the camera's up direction differs from the last fit. Start records
 * the rest position before the first fit, and every lift is measured from it, so repeated fits
 * don't add up.
 */
#include "game/match/CameraController.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/object/Transform.h"
#include "engine/tween/TweenSystem.h"
#include "services/client/ads/MobileAds.h"

void CameraController::Reflect(engine::Reflector& r) {
  r.Field("boardSize", boardSize);
  r.Field("camera", camera);
}

void CameraController::Start() {
  if (!camera) camera = engine::Camera::Main(app());
  restPos_ = transform().Position();
  rested_ = true;
  firstPos = restPos_;
  Resize();
}

void CameraController::Update() {
  // Up matters only under a banner, since without one the lift is zero in any direction.
  if (engine::Screen::Size(app()) != fittedScreen_ || BannerPixels() != fittedBanner_ ||
      (fittedBanner_ > 0.0f && transform().Up() != fittedUp_)) {
    Resize();
  }
}

float CameraController::BannerPixels() { return services::client::ads::MobileAds::Of(app()).TopBannerPixels(); }

void CameraController::Resize() {
  engine::Camera* main = engine::Camera::Main(app());
  if (main == nullptr || boardSize.x <= 0.0f || boardSize.y <= 0.0f) return;
  engine::Vector2 screen = engine::Screen::Size(app());
  fittedScreen_ = screen;
  fittedBanner_ = BannerPixels();
  // The sizes are stored before this return, so an empty screen is not fitted again until
  // something changes.
  if (screen.x <= 0.0f || screen.y <= 0.0f) return;
  // The banner never takes more than a quarter of the screen, whatever a window's shape.
  float banner = std::clamp(fittedBanner_, 0.0f, 0.25f * screen.y);
  float free = screen.y - banner;
  // With a 10 by 16 board on 1080 by 1920 and a banner of 120, free is 1800 and 0.6 is below
  // 0.625, so the width decides: height 16.67, visible 17.78, half-height 8.89, lift 0.56.
  float height = screen.x / free > boardSize.x / boardSize.y ? boardSize.y : boardSize.x * free / screen.x;
  float visible = height * screen.y / free;
  main->orthographicSize = 0.5f * visible;
  // Before Start there is no rest position to lift from, so only the size is set.
  if (!rested_) return;
  // Up the screen by half the banner, along the camera's own up (a turned view turns it too).
  engine::Vector3 up = transform().Up();
  fittedUp_ = up;
  float lift = 0.5f * banner * visible / screen.y;
  firstPos = restPos_ + engine::Vector3{up.x * lift, up.y * lift, 0.0f};
  transform().SetPosition(firstPos);
}

void CameraController::Shark(float sharkLeght) {
  if (!camera) return;
  engine::Ref<engine::Camera> target = camera;
  engine::Vector3 rest = firstPos;
  engine::TweenSystem::Of(app()).ShakePosition(camera->transform(), 0.1f, sharkLeght, 10, 90.0f, true).OnComplete([target, rest] {
    if (target) target->transform().SetLocalPosition(rest);
  });
}
