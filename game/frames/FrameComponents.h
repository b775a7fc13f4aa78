#pragma once

namespace engine {
class ComponentRegistry;
}

// The popup stack and the frame kit (frames, lists, tabs, notices), by the names templates use for them.
void RegisterFrameComponents(engine::ComponentRegistry& registry);
