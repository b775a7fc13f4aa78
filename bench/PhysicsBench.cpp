// Cost of a physics step on a game table: walls, a bullet puck at full speed and two paddles
// dragged by MovePosition, as in a match. A frame holds one step at 60 Hz and the budget is
// 16.7 ms, so this should stay far below a millisecond.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/physics/Physics2D.h"

namespace {

using namespace engine;

// Moves the paddles along fixed curves, one point per fixed step.
class Players final : public Component {
  ENGINE_COMPONENT(Players)

 public:
  void FixedUpdate() override {
    float s = static_cast<float>(step++) / 60.0f;
    top->MovePosition({2.5f * std::sin(s * 3.1f), 3.5f + std::sin(s * 7.0f)});
    bottom->MovePosition({2.5f * std::cos(s * 2.3f), -3.5f + std::sin(s * 5.0f)});
  }
  Rigidbody2D* top = nullptr;
  Rigidbody2D* bottom = nullptr;
  int step = 0;
};

Rigidbody2D& AddDisc(Scene& scene, const char* name, Vector2 at, float radius, RigidbodyType2D type) {
  GameObject& o = scene.CreateObject(name);
  o.transform().SetPosition({at.x, at.y, 0.0f});
  auto& rb = o.AddComponent<Rigidbody2D>();
  rb.SetBodyType(type);
  auto& circle = o.AddComponent<CircleCollider2D>();
  circle.SetRadius(radius);
  circle.SetMaterial({0.0f, 0.95f});
  return rb;
}

struct Match {
  explicit Match(int walls) {
    Scene& scene = engine::SceneManager::Of(app).Active();
    // The table's outline as one loop, or as many short pieces to see what more shapes cost.
    std::vector<Vector2> outline;
    for (int i = 0; i < walls; ++i) {
      float a = static_cast<float>(i) / static_cast<float>(walls) * 6.2831853f;
      outline.push_back({3.2f * std::cos(a), 5.2f * std::sin(a)});
    }
    auto& edge = scene.CreateObject("Walls").AddComponent<EdgeCollider2D>();
    edge.SetMaterial({0.0f, 0.95f});
    edge.SetLoop(true);
    edge.SetPoints(outline);
    puck = &AddDisc(scene, "Puck", {0.1f, 0.2f}, 0.3f, RigidbodyType2D::Dynamic);
    puck->SetBullet(true);
    puck->SetLinearDrag(0.0f);
    auto& players = scene.CreateObject("Players").AddComponent<Players>();
    players.top = &AddDisc(scene, "Top", {0, 4}, 0.5f, RigidbodyType2D::Kinematic);
    players.bottom = &AddDisc(scene, "Bottom", {0, -4}, 0.5f, RigidbodyType2D::Kinematic);
  }

  Application app{std::make_unique<HeadlessBackend>()};
  Rigidbody2D* puck = nullptr;
};

void BM_TableFrame(benchmark::State& state) {
  Match match(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Kept at full speed so every frame has the puck flying into something.
    Vector2 v = match.puck->Velocity();
    if (v.Magnitude() < 50.0f) match.puck->SetVelocity(v.Magnitude() > 0.1f ? v.Normalized() * 80.0f : Vector2{37, 71});
    match.app.Step();
  }
  Vector2 p = match.puck->Position();
  if (std::fabs(p.x) > 3.2f || std::fabs(p.y) > 5.2f) state.SkipWithError("the puck left the table");
}
BENCHMARK(BM_TableFrame)->Arg(16)->Arg(64)->Arg(256);

}  // namespace
