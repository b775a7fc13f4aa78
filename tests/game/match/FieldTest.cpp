/*
 * Tests how the view adapts to the screen and how a camera shake ends. The first two tests call
 * the sizing code directly for chosen screens, and the shake runs in a real match scene.
 */
#include <gtest/gtest.h>

#include "MatchTestSupport.h"
#include "engine/object/SceneManager.h"
#include "game/match/CameraController.h"
#include "game/match/ReScaleCanvas.h"

namespace {

TEST(Field, TheCameraFitsTheBoardToAnyScreen) {
  struct Case {
    int w, h;
    float size;
  };
  // A 10 x 16 board: full width on a narrow phone, full height on a wide screen.
  for (const Case& c : {Case{1080, 1920, 8.8889f}, Case{1440, 1920, 8.0f}, Case{1080, 2400, 11.1111f},
                        Case{1920, 1080, 8.0f}}) {
    // The orthographic size is half the visible height, so the board needs at least 16 / 2 = 8. To
    // show the full width it needs 5 / (1080 / 1920) = 8.8889, and the larger of the two wins.
    engine::Application app(std::make_unique<engine::HeadlessBackend>(c.w, c.h));
    auto& o = engine::SceneManager::Of(app).Active().CreateObject("Main Camera");
    o.SetTag("MainCamera");
    auto& cam = o.AddComponent<engine::Camera>();
    auto& fit = o.AddComponent<CameraController>();
    fit.boardSize = {10, 16};
    fit.Resize();
    EXPECT_NEAR(cam.orthographicSize, c.size, 1e-3) << c.w << "x" << c.h;
  }
}

TEST(Field, TheCanvasMatchFollowsTheAspect) {
  ReScaleCanvas canvas;
  // The match rises in a straight line from 0 at aspect 0.45 to 1 at 0.75, so 0.6 gives 0.15 / 0.3
  // = 0.5; outside that range it is clamped.
  for (auto [aspect, match] : std::vector<std::pair<float, float>>{
           {1080.0f / 2400.0f, 0.0f}, {0.3f, 0.0f}, {0.6f, 0.5f}, {0.75f, 1.0f}, {1.0f, 1.0f}}) {
    EXPECT_NEAR(canvas.MatchFor(aspect), match, 1e-5) << aspect;
  }
}

TEST(Field, AShakeEndsExactlyAtTheRestPosition) {
  gametest::MatchApp m;
  CameraController* controller = CameraController::Instance();
  ASSERT_NE(controller, nullptr);
  engine::Vector3 rest = controller->firstPos;
  controller->Shark(1.0f);
  m.Frames(2);
  EXPECT_NE(controller->camera->transform().Position(), rest);
  // The camera is displaced at this moment, so a shake that took its current place as the rest
  // position would end in the wrong spot.
  controller->Shark(1.0f);  // a second shake while the first runs
  m.Frames(20);
  EXPECT_EQ(controller->camera->transform().LocalPosition(), rest);
}

}  // namespace
