/*
 * Ties the game to one application, creating its session as soon as it attaches.
 */
#include "game/core/GameHost.h"

#include "engine/loop/Application.h"
#include "game/core/GameSession.h"

void GameHost::Attach(engine::Application& app) {
  app.MakeCurrent();
  GameSession::Of(app);
}

engine::Application* GameHost::App() { return engine::Application::Current(); }
