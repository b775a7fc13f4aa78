// Cost of the engine's per-frame work, headless: how many components and routines a frame can
// carry before it eats into the 16.7 ms budget of 60 frames a second.
#include <benchmark/benchmark.h>

#include "engine/loop/Application.h"
#include "engine/loop/HeadlessBackend.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"

namespace {

// A small but real load for each object: Update reads the rotation, turns it at 90 degrees a
// second (1.8 degrees for a 0.02 s frame) and writes it back.
class Spinner : public engine::Component {
  ENGINE_COMPONENT(Spinner)

 public:
  void Update() override {
    auto& t = transform();
    auto e = t.LocalEulerAngles();
    e.z += 90.0f * time().deltaTime;
    t.SetLocalEulerAngles(e);
  }
  void FixedUpdate() override { ++steps; }
  int steps = 0;
};

// Loops for as long as its host keeps it, waking every 0.2 s, about once in 12 frames at 60 a
// second, so mostly the cost of waiting is measured. The counter must outlive the last step that
// resumes the routine.
engine::Routine Tick(int* wakes) {
  for (;;) {
    co_await engine::Wait::Seconds(0.2);
    ++*wakes;
  }
}

void BM_FrameWithComponents(benchmark::State& state) {
  engine::Application app(std::make_unique<engine::HeadlessBackend>());
  auto& scene = engine::SceneManager::Of(app).Active();
  for (int i = 0; i < state.range(0); ++i) {
    auto& parent = scene.CreateObject("parent");
    parent.AddComponent<Spinner>();
    scene.CreateObject("child", &parent.transform()).AddComponent<Spinner>();
  }
  for (auto _ : state) app.Step();
  // Each pass above made a parent and a child with a Spinner each, so Arg(1000) means 2000
  // components a frame.
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_FrameWithComponents)->Arg(10)->Arg(100)->Arg(1000);

void BM_FrameWithRoutines(benchmark::State& state) {
  engine::Application app(std::make_unique<engine::HeadlessBackend>());
  auto& host = engine::SceneManager::Of(app).Active().CreateObject("host").AddComponent<Spinner>();
  int wakes = 0;
  for (int i = 0; i < state.range(0); ++i) host.StartRoutine(Tick(&wakes));
  for (auto _ : state) app.Step();
  // Marks the counter as used, so the compiler cannot drop it as a dead value.
  benchmark::DoNotOptimize(wakes);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithRoutines)->Arg(10)->Arg(100)->Arg(1000);

void BM_CreateAndDestroyObjects(benchmark::State& state) {
  engine::Application app(std::make_unique<engine::HeadlessBackend>());
  auto& scene = engine::SceneManager::Of(app).Active();
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) {
      auto& o = scene.CreateObject("effect");
      o.AddComponent<Spinner>();
      engine::Destroy(o);
    }
    // Timed together with the 50 creations and Destroy calls, so removal work left to the frame is
    // measured too.
    app.Step();
  }
  state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_CreateAndDestroyObjects);

}  // namespace
