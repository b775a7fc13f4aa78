#include "game/core/GameSession.h"

#include "engine/loop/Application.h"

namespace {
// The last lookup, since facades ask many times a frame and the answer rarely changes.
engine::Application* g_cachedApp = nullptr;
GameSession* g_cachedSession = nullptr;
}  // namespace

GameSession& GameSession::Of(engine::Application& app) {
  if (GameSession* existing = app.GetSystem<GameSession>()) return *existing;
  return app.AddSystem(std::make_unique<GameSession>());
}

GameSession& GameSession::Current() {
  engine::Application* app = engine::Application::Current();
  if (app == nullptr) {
    static GameSession* detached = new GameSession();  // never destroyed: outlives every caller
    return *detached;
  }
  if (app != g_cachedApp || g_cachedSession == nullptr) {
    g_cachedSession = &Of(*app);
    g_cachedApp = app;
  }
  return *g_cachedSession;
}

GameSession::~GameSession() {
  if (g_cachedSession == this) {
    g_cachedSession = nullptr;
    g_cachedApp = nullptr;
  }
  // The latest made first: a later slot may have been built on an earlier one.
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) slots_[*it].reset();
}
