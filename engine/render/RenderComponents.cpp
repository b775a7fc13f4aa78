/*
 * Hands the camera, sprite, particle and trail component types to a registry; a further render
 * component needs its own Register line here.
 */
#include "engine/render/RenderComponents.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Trail.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

void RegisterRenderComponents(ComponentRegistry& registry) {
  registry.Register<Camera>();
  registry.Register<SpriteRenderer>();
  registry.Register<ParticleSystem>();
  registry.Register<Trail>();
}

}  // namespace engine
