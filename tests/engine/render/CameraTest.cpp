/*
 * Checks the camera's conversions between screen pixels, viewport fractions and world points, and
 * which camera counts as the main one. A table of cases runs through one parameterised test, which
 * builds its own application for each case and converts both ways. A separate test covers viewport
 * corners and the choice between a tagged and an untagged camera.
 */
#include <gtest/gtest.h>

#include "engine/object/SceneManager.h"
#include "engine/render/Camera.h"
#include "support/EngineTestSupport.h"

namespace {

using engine::Vector3;

// One table row. Pixels count from the bottom left, and orthographicSize is half the view's
// height: size 8 on 1080 x 1920 shows 16 units by 9, so pixel (0, 0) lies at (-4.5, -8).
struct CameraCase {
  const char* what;
  int screenW, screenH;
  float size;
  Vector3 cameraPos;
  float cameraTurn;
  Vector3 screen;  // in
  Vector3 world;   // expected
};

class CameraConversionTest : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraConversionTest, ScreenAndWorldAgreeBothWays) {
  const CameraCase& c = GetParam();
  engine::Application app(std::make_unique<engine::HeadlessBackend>(c.screenW, c.screenH));
  auto& o = engine::SceneManager::Of(app).Active().CreateObject("Main Camera");
  o.SetTag("MainCamera");
  o.transform().SetPosition(c.cameraPos);
  o.transform().SetLocalEulerAngles({0, 0, c.cameraTurn});
  auto& camera = o.AddComponent<engine::Camera>();
  camera.orthographicSize = c.size;

  Vector3 world = camera.ScreenToWorldPoint(c.screen);
  EXPECT_NEAR(world.x, c.world.x, 1e-4) << c.what;
  EXPECT_NEAR(world.y, c.world.y, 1e-4) << c.what;
  EXPECT_NEAR(world.z, c.world.z, 1e-4) << c.what;
  Vector3 back = camera.WorldToScreenPoint(c.world);
  // The tolerance is in pixels here: at 120 pixels a unit, the 1e-4 allowed in world units is
  // already 0.012 pixels.
  EXPECT_NEAR(back.x, c.screen.x, 1e-2) << c.what;
  EXPECT_NEAR(back.y, c.screen.y, 1e-2) << c.what;
  EXPECT_NEAR(back.z, c.screen.z, 1e-4) << c.what;
  EXPECT_EQ(engine::Camera::Main(app), &camera);
}

// MovedCamera, worked through: 500 pixels are 5 units, so x = 750 is 2.5 units right of the camera
// at 2, giving 4.5.
INSTANTIATE_TEST_SUITE_P(
    Table, CameraConversionTest,
    ::testing::Values(
        // Depth 0 lands at the camera's own z, which paddles rely on.
        CameraCase{"Centre", 1080, 1920, 8.0f, {0, 0, -10}, 0, {540, 960, 0}, {0, 0, -10}},
        CameraCase{"BottomLeftCorner", 1080, 1920, 8.0f, {0, 0, -10}, 0, {0, 0, 0}, {-4.5f, -8, -10}},
        CameraCase{"TopRightCorner", 1080, 1920, 8.0f, {0, 0, -10}, 0, {1080, 1920, 0}, {4.5f, 8, -10}},
        CameraCase{"DepthMovesAlongTheView", 1080, 1920, 8.0f, {0, 0, -10}, 0, {540, 960, 10}, {0, 0, 0}},
        CameraCase{"MovedCamera", 1000, 1000, 5.0f, {2, 3, -10}, 0, {750, 500, 0}, {4.5f, 3, -10}},
        CameraCase{"WideScreen", 1920, 1080, 5.0f, {0, 0, -10}, 0, {1920, 540, 0}, {8.8888889f, 0, -10}},
        // A camera turned half a circle (the client's view of an online match) mirrors both axes.
        CameraCase{"TurnedCamera", 1080, 1920, 8.0f, {0, 0, -10}, 180, {1080, 1920, 0}, {-4.5f, -8, -10}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Camera, ViewportCornersAndMainCameraChoice) {
  enginetest::HeadlessApp h;
  auto& plain = h.scene().CreateObject("Other").AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(*h.app), &plain) << "without a tagged camera, the first one";
  auto& o = h.scene().CreateObject("Main Camera");
  o.SetTag("MainCamera");
  o.transform().SetPosition({0, 0, -10});
  auto& main = o.AddComponent<engine::Camera>();
  main.orthographicSize = 8.0f;
  // The tagged camera was added second, so the tag outranks the order of creation.
  EXPECT_EQ(engine::Camera::Main(*h.app), &main);
  Vector3 bl = main.ViewportToWorldPoint({0, 0, 0});
  Vector3 ur = main.ViewportToWorldPoint({1, 1, 0});
  EXPECT_NEAR(bl.x, -4.5f, 1e-4);
  EXPECT_NEAR(ur.y, 8.0f, 1e-4);
  EXPECT_NEAR(main.Aspect(), 1080.0f / 1920.0f, 1e-6);
}

}  // namespace
