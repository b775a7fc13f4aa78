#pragma once

namespace engine {
class ComponentRegistry;
}

// The online match's components, for scenes and templates to name.
void RegisterOnlineComponents(engine::ComponentRegistry& registry);
