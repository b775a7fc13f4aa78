#pragma once

namespace engine {

class ComponentRegistry;

// The engine's own data-authored components, one registration function per folder that has
// them. Transform is part of every object and is set through an object's position, rotation and
// scale, so it is not listed.
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
