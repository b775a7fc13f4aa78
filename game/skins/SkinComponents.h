#pragma once

namespace engine {
class ComponentRegistry;
}

// The skins and hit effects of the puck and paddles, by the names templates use for them.
void RegisterSkinComponents(engine::ComponentRegistry& registry);
