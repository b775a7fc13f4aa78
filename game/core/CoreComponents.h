#pragma once

namespace engine {
class ComponentRegistry;
}

// The scene components of the game's core, by the names scenes use for them.
void RegisterCoreComponents(engine::ComponentRegistry& registry);
