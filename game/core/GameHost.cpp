#include "game/core/GameHost.h"

#include "engine/loop/Application.h"

namespace {
engine::Application* g_app = nullptr;
uint64_t g_generation = 0;
}  // namespace

void GameHost::Attach(engine::Application& app) {
  g_app = &app;
  ++g_generation;
  app.OnDestroyed([target = &app] { Detach(target); });
}

engine::Application* GameHost::App() { return g_app; }

uint64_t GameHost::Generation() { return g_generation; }

void GameHost::Detach(const engine::Application* app) {
  if (g_app != app) return;
  g_app = nullptr;
  ++g_generation;
}
