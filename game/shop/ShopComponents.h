#pragma once

namespace engine {
class ComponentRegistry;
}

// The puck and paddle shops, by the names templates use for them.
void RegisterShopComponents(engine::ComponentRegistry& registry);
