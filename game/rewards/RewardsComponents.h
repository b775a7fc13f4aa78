#pragma once

namespace engine {
class ComponentRegistry;
}

// The collect burst's components, by the names templates use for them.
void RegisterRewardsComponents(engine::ComponentRegistry& registry);
