#pragma once

namespace engine {
class Application;
}

// Makes `app` run this game: its components are known by name, its facades reach this
// application, and the process-wide game state starts as at launch.
void InstallGame(engine::Application& app);
