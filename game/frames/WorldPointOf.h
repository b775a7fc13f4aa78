#pragma once

#include "engine/math/Vector3.h"

namespace engine {
class Application;
class GameObject;
}  // namespace engine

// Where on the table (world units, z 0) a point of an interface object is seen: `across` of the
// way along its width, halfway up. What flies between a window and the table aims there.
engine::Vector3 WorldPointOf(engine::Application& app, const engine::GameObject& ui, float across = 0.5f);
