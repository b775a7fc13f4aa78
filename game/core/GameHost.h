#pragma once

namespace engine {
class Application;
}

// The application the game runs in: the one that is running (engine::Application::Current).
// The game's static facades (the store, the catalogue, the singletons' scene look-ups) reach the
// engine through it, and their state lives in that application's GameSession.
class GameHost {
 public:
  // Makes `app` run this game: it becomes the running application and has its game session.
  static void Attach(engine::Application& app);
  static engine::Application* App();
};
