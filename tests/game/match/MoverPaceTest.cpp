#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <cmath>
#include <functional>
#include <map>

#include "engine/assets/SceneLoader.h"
#include "engine/render/Camera.h"
#include "game/match/BotMove.h"
#include "game/match/Player2Move.h"
#include "game/match/PlayerMove.h"
#include "game/match/TrapMove.h"
#include "game/match/TrapRotation.h"
#include "MatchTestSupport.h"

namespace {

// Everything that moves on its own on the table, each set going at a slow authored pace (so it
// stays clear of its bounds for the whole run) and read back as how far it has come.
struct Mover {
  const char* name;
  float pace;  // units (degrees for the spinning bar) per second
  // Starts the mover in a fresh match and returns how to read its progress.
  std::function<std::function<float()>(gametest::MatchApp&)> start;
};

void Touch(gametest::MatchApp& m, engine::AppEventType type, int64_t finger, engine::Vector2 world) {
  engine::Vector3 s = engine::Camera::Main(*m.app)->WorldToScreenPoint({world.x, world.y, 0});
  m.app->QueueEvent(engine::AppEvent::Pointer(type, finger, s.x, s.y));
}

const Mover kMovers[] = {
    {"player 1 following a finger held far off to the right", 4.0f,
     [](gametest::MatchApp& m) -> std::function<float()> {
       m.Start(Settings::GameMode::OnePlayer);
       auto* p1 = dynamic_cast<PlayerMove*>(m.game().p1.Get());
       p1->moveSpeed = 4.0f;
       engine::Vector3 at = p1->transform().Position();
       Touch(m, engine::AppEventType::PointerDown, 5, {at.x, at.y - p1->offset});
       m.Frames(1);
       Touch(m, engine::AppEventType::PointerMove, 5, {20.0f, at.y - p1->offset});
       return [p1] { return p1->transform().Position().x; };
     }},
    {"player 2 on the right arrow key", 4.0f,
     [](gametest::MatchApp& m) -> std::function<float()> {
       m.Start(Settings::GameMode::TwoPlayer);
       auto* p2 = dynamic_cast<Player2Move*>(m.game().p2.Get());
       p2->keySpeed = 4.0f;
       engine::AppEvent down{engine::AppEventType::KeyDown};
       down.key = SDLK_RIGHT;
       m.app->QueueEvent(down);
       return [p2] { return p2->transform().Position().x; };
     }},
    {"the hard bot driving at a still puck", 4.0f,
     [](gametest::MatchApp& m) -> std::function<float()> {
       m.Start(Settings::GameMode::OnePlayer, Settings::Difficulty::Hard);
       auto* bot = dynamic_cast<BotMove*>(m.game().p2.Get());
       bot->moveSpeed = 4.0f;
       m.PlacePuck({3.0f, 1.0f});
       engine::Vector2 from = bot->transform().Position().XY();
       return [bot, from] { return (bot->transform().Position().XY() - from).Magnitude(); };
     }},
    {"a horizontal slider", 3.0f,
     [](gametest::MatchApp& m) -> std::function<float()> {
       m.Start(Settings::GameMode::OnePlayer);
       engine::GameObject* slider = engine::Instantiate(*m.app, "traps/SliderHorizontal", nullptr);
       slider->transform().SetPosition({0, 3.6f, 0});
       engine::Transform* bar = slider->transform().Find("Bar");
       EXPECT_FLOAT_EQ(bar->gameObject().GetComponent<TrapMove>()->speed, 3.0f);
       return [bar] { return bar->Position().x; };
     }},
    {"a spinning bar", 90.0f,
     [](gametest::MatchApp& m) -> std::function<float()> {
       m.Start(Settings::GameMode::OnePlayer);
       engine::GameObject* bar = engine::Instantiate(*m.app, "traps/SpinningBar", nullptr);
       auto* spin = bar->GetComponent<TrapRotation>();
       EXPECT_FLOAT_EQ(spin->speed, 90.0f);
       return [spin] { return spin->rigidbody ? spin->rigidbody->Rotation() : 0.0f; };
     }},
};

// Progress over half a simulated second, from 1/6 s after the mover was set going (by then it
// is under way at every rate). Both ends fall on frame boundaries at 30, 60 and 144 frames
// per second, so each rate runs the same 30 physics steps, give or take one.
float HalfSecondOf(const Mover& mover, int fps) {
  gametest::MatchApp m;
  m.app->SetTargetFrameRate(fps);
  std::function<float()> progress = mover.start(m);
  double t0 = m.app->time().time;
  auto runTo = [&](double t) {
    while (m.app->time().time < t - 1e-6) m.Frames(1);
  };
  runTo(t0 + 1.0 / 6.0);
  float from = progress();
  runTo(t0 + 2.0 / 3.0);
  return progress() - from;
}

TEST(MoverPace, EveryMoverCoversTheSameGroundPerSecondAt30And60And144FramesPerSecond) {
  for (const Mover& mover : kMovers) {
    std::map<int, float> travel;
    for (int fps : {30, 60, 144}) travel[fps] = HalfSecondOf(mover, fps);
    const float oneStep = mover.pace / 60.0f;
    EXPECT_NEAR(travel[60], 0.5f * mover.pace, oneStep + 1e-3f) << mover.name << " at its authored pace";
    for (int fps : {30, 144}) {
      EXPECT_NEAR(travel[fps], travel[60], oneStep + 1e-3f)
          << mover.name << " at " << fps << " fps went " << travel[fps] << ", at 60 fps " << travel[60];
    }
  }
}

}  // namespace
