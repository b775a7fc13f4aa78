/*
 * Answers ray and point queries by bringing the bodies up to date with their Transforms and then
 * asking the scene's world. The application forms run the scene form on the scenes ForEachScene
 * visits and keep the best answer. World is the exception among these functions: it creates the
 * system and the world when they do not exist yet.
 */
#include "engine/physics/Physics2D.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/loop/Application.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"

namespace engine {

namespace Physics2D {

namespace {
// Queries never create the system: with no physics yet there is nothing to hit.
PhysicsWorld* SyncedWorld(Scene& scene) {
  PhysicsSystem* system = scene.app().GetSystem<PhysicsSystem>();
  if (system == nullptr) return nullptr;
  // The sync comes before the lookup because it moves members whose object changed scenes, and
  // that can create the very world FindWorld is about to look for.
  system->SyncTransforms();
  return system->FindWorld(scene);
}
}  // namespace

std::optional<RaycastHit2D> Raycast(Scene& scene, Vector2 origin, Vector2 direction, float distance,
                                    uint32_t layerMask) {
  PhysicsWorld* world = SyncedWorld(scene);
  if (world == nullptr) return std::nullopt;
  return world->Raycast(origin, direction, distance, layerMask);
}

std::optional<RaycastHit2D> Raycast(Application& app, Vector2 origin, Vector2 direction, float distance,
                                    uint32_t layerMask) {
  std::optional<RaycastHit2D> nearest;
  SceneManager::Of(app).ForEachScene([&](Scene& scene) {
    std::optional<RaycastHit2D> hit = Raycast(scene, origin, direction, distance, layerMask);
    // Distances compare across scenes because the casts share one origin and reach: hits at 3 and
    // 2.5 keep 2.5. On a tie the scene visited first wins.
    if (hit && (!nearest || hit->distance < nearest->distance)) nearest = hit;
  });
  return nearest;
}

Collider2D* OverlapPoint(Scene& scene, Vector2 point, uint32_t layerMask) {
  PhysicsWorld* world = SyncedWorld(scene);
  return world != nullptr ? world->OverlapPoint(point, layerMask) : nullptr;
}

Collider2D* OverlapPoint(Application& app, Vector2 point, uint32_t layerMask) {
  Collider2D* oldest = nullptr;
  SceneManager::Of(app).ForEachScene([&](Scene& scene) {
    Collider2D* found = OverlapPoint(scene, point, layerMask);
    // Each world already returns its lowest id, so the lowest of those is the oldest collider
    // overall.
    if (found != nullptr && (oldest == nullptr || found->InstanceId() < oldest->InstanceId())) oldest = found;
  });
  return oldest;
}

PhysicsWorld& World(Scene& scene) { return PhysicsSystem::Get(scene.app()).WorldFor(scene); }

}  // namespace Physics2D

// Collider2D itself is left out: it is abstract, so it can't be created.
void RegisterPhysicsComponents(ComponentRegistry& registry) {
  registry.Register<Rigidbody2D>();
  registry.Register<CircleCollider2D>();
  registry.Register<BoxCollider2D>();
  registry.Register<PolygonCollider2D>();
  registry.Register<EdgeCollider2D>();
}

}  // namespace engine
