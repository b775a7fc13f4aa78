/*
 * Passes one registry through the render, audio, physics and UI registration functions in turn, so
 * a name two of them share ends up with the later factory.
 */
#include "engine/EngineComponents.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
  RegisterRenderComponents(registry);
  RegisterAudioComponents(registry);
  RegisterPhysicsComponents(registry);
  RegisterUiComponents(registry);
}

}  // namespace engine
