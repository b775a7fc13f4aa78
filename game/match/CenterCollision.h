#pragma once

#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/render/ParticleSystem.h"

// The burst a goal area plays when the puck goes in.
class CenterCollision : public engine::Component {
  ENGINE_COMPONENT(CenterCollision)

 public:
  void Reflect(engine::Reflector& r) override;
  void PlayEffect() {
    if (particle) particle->Play();
  }

  engine::Ref<engine::ParticleSystem> particle;
};
