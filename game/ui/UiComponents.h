#pragma once

namespace engine {
class ComponentRegistry;
}

// The scene components of the game's screens, by the names templates use for them.
void RegisterGameUiComponents(engine::ComponentRegistry& registry);

// The three groups of screens registered by RegisterGameUiComponents, each from its own file.
void RegisterHudComponents(engine::ComponentRegistry& registry);
void RegisterShopComponents(engine::ComponentRegistry& registry);
void RegisterSkinComponents(engine::ComponentRegistry& registry);
