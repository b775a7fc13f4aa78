#pragma once

#include <cstdint>
#include <limits>
#include <optional>

#include "engine/math/Vector2.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

class Application;
class ComponentRegistry;
class Scene;

// Queries over the worlds. The scene forms look in that scene only; the application forms in
// both loaded scenes. Bodies are synced with their Transforms first, so a query right after a
// move sees the new place.
namespace Physics2D {

// A ray this long stands in for an endless one.
inline constexpr float kMaxRayLength = 100000.0f;

// The nearest solid collider on a layer of `layerMask` that the ray enters, or nothing.
// Triggers are passed through, and so is a shape the ray starts inside. `direction` need not be
// of unit length; the fraction is of min(distance, kMaxRayLength).
std::optional<RaycastHit2D> Raycast(Scene& scene, Vector2 origin, Vector2 direction,
                                    float distance = std::numeric_limits<float>::infinity(),
                                    uint32_t layerMask = LayerMask::kEverything);
std::optional<RaycastHit2D> Raycast(Application& app, Vector2 origin, Vector2 direction,
                                    float distance = std::numeric_limits<float>::infinity(),
                                    uint32_t layerMask = LayerMask::kEverything);

// A collider (trigger or solid) on a layer of `layerMask` that contains the point; of several,
// the one created first. Null when there is none.
Collider2D* OverlapPoint(Scene& scene, Vector2 point, uint32_t layerMask = LayerMask::kEverything);
Collider2D* OverlapPoint(Application& app, Vector2 point, uint32_t layerMask = LayerMask::kEverything);

// The scene's world, for its gravity; made on first use.
PhysicsWorld& World(Scene& scene);

}  // namespace Physics2D

// Rigidbody2D and the colliders, by the names data uses.
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace engine
