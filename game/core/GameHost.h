#pragma once

#include <cstdint>

namespace engine {
class Application;
}

// The application the game runs in. The game's static facades (the store, the catalogue, the
// singletons' scene look-ups) reach the engine through it; it forgets the application when
// that is destroyed, so no facade ever holds a dangling pointer.
class GameHost {
 public:
  static void Attach(engine::Application& app);
  static engine::Application* App();
  // Changes with every Attach, so caches can tell that they belong to an earlier application.
  static uint64_t Generation();

 private:
  static void Detach(const engine::Application* app);
};
