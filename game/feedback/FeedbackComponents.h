#pragma once

namespace engine {
class ComponentRegistry;
}

// The sound and haptics components, by the names scenes and templates use for them.
void RegisterFeedbackComponents(engine::ComponentRegistry& registry);
