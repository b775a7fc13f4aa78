#pragma once

namespace engine {
class ComponentRegistry;
}

// The match screen's score board, coin counter, level label and the result screens, by the names templates use for them.
void RegisterHudComponents(engine::ComponentRegistry& registry);
