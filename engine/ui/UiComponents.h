#pragma once

namespace engine {

class ComponentRegistry;

// Every interface component documents may name.
void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace engine
