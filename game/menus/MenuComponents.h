#pragma once

namespace engine {
class ComponentRegistry;
}

// The menus (main, difficulty, pause, finish, settings, rating) and the keyboard shortcuts, by the names templates use for them.
void RegisterMenuComponents(engine::ComponentRegistry& registry);
