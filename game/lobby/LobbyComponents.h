#pragma once

namespace engine {
class ComponentRegistry;
}

// The lobby screens and the online controller, for frames and scenes to name.
void RegisterLobbyComponents(engine::ComponentRegistry& registry);
