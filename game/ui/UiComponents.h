#pragma once

namespace engine {
class ComponentRegistry;
}

// The scene components of the game's screens, by the names templates use for them.
void RegisterGameUiComponents(engine::ComponentRegistry& registry);
