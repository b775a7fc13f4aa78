#pragma once

#include "engine/object/Ref.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Text.h"
#include "game/lobby/Callback.h"
#include "net/NetworkBehaviour.h"

class PlayerControlNetwork;

// One seat's goal zone in an online match. The host decides the goal: the puck in the zone
// costs the seat's paddle a point and is served back at the seat's own spot. Every peer plays
// the goal's effects when that point's loss reaches it.
class CenterCollisionNetwork : public net::NetworkBehaviour {
  ENGINE_COMPONENT(CenterCollisionNetwork)

 public:
  void Reflect(engine::Reflector& r) override;
  void OnDestroy() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;

  // Binds the zone to its seat's paddle and shows the player's name.
  void Initialize(PlayerControlNetwork& player);
  // Particles, the goal sound, a camera shake and a buzz.
  void OnScoreChanged();

  engine::Ref<engine::ParticleSystem> particle;
  engine::Ref<engine::Text> name;
  engine::Ref<PlayerControlNetwork> playerControlNetwork;

 private:
  Callback<>::Token listener_ = 0;
};
