/*
 * Turns viewport corners into world points through the main camera, (0, 0) being bottom left and
 * (1, 1) top right. Without an application or camera, both are a default vector.
 */
#include "game/match/Constants.h"

#include "engine/loop/Application.h"
#include "engine/render/Camera.h"
#include "game/core/GameHost.h"

namespace {
engine::Vector3 Corner(float x, float y) {
  engine::Application* app = GameHost::App();
  engine::Camera* camera = app != nullptr ? engine::Camera::Main(*app) : nullptr;
  return camera != nullptr ? camera->ViewportToWorldPoint({x, y, 0}) : engine::Vector3{};
}
}  // namespace

engine::Vector3 Constants::BottomLeft() { return Corner(0, 0); }

engine::Vector3 Constants::UpRight() { return Corner(1, 1); }
