#pragma once

namespace engine {
class ComponentRegistry;
}

// The scene components of the match, by the names scenes and templates use for them.
void RegisterMatchComponents(engine::ComponentRegistry& registry);
