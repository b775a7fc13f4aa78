/*
 * Turns a collision into a particle burst: the collision form of Spawn takes the first contact
 * point, the struck object's position and a strength from the impact speed, and hands them to the
 * form that builds the effect. That one instantiates the catalogue's template in the owner's
 * scene, turns it towards the puck, adjusts its particles and schedules its removal. Nothing is
 * kept between calls.
 */
#include "game/skins/HitEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/loop/Application.h"
#include "engine/math/Mathf.h"
#include "engine/object/Component.h"
#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"
#include "engine/object/Transform.h"
#include "engine/physics/Collision2D.h"
#include "engine/render/ParticleSystem.h"
#include "game/core/GameResource.h"

std::string HitEffect::Effect() {
  const GameResource* resource = GameResource::Instance();
  return resource != nullptr ? resource->collisionEffect : std::string();
}

engine::GameObject* HitEffect::Spawn(engine::Component& owner, const engine::Collision2D& collision,
                                     engine::Color tint) {
  // The check must come first, since front() on an empty contact list is undefined.
  if (collision.gameObject == nullptr || collision.contacts.empty()) return nullptr;
  return Spawn(owner, collision.contacts.front().point, collision.gameObject->transform().Position(), tint,
               Strength(collision.relativeVelocity.Magnitude()));
}

engine::GameObject* HitEffect::Spawn(engine::Component& owner, engine::Vector2 point, engine::Vector3 puck,
                                     engine::Color tint, float strength) {
  std::string effect = Effect();
  if (effect.empty()) return nullptr;
  engine::Application& app = owner.app();
  engine::GameObject* burst = engine::Instantiate(engine::Resources::Of(app), engine::ComponentRegistry::Of(app), effect, nullptr, owner.scene());
  if (burst == nullptr) return nullptr;

  engine::Transform& place = burst->transform();
  place.SetPosition({point.x, point.y, 0.0f});
  // The angle is added to the template's own z rotation: one authored at 30 degrees with the puck
  // straight above ends at 120.
  if (std::optional<float> angle = AimAngle(place.Position(), puck)) {
    engine::Vector3 euler = place.LocalEulerAngles();
    place.SetLocalEulerAngles({euler.x, euler.y, euler.z + *angle});
  }

  // A template with no child, or no particle system on its first child, still appears, but
  // untinted and unscaled.
  if (place.ChildCount() > 0) {
    if (auto* particles = place.Child(0).gameObject().GetComponent<engine::ParticleSystem>()) {
      particles->startColor = tint;
      // A harder strike throws bigger, faster sparks. The count stays as authored: every spark
      // draws from the run's one generator, and a seeded match must play the same however hard
      // it is struck.
      particles->startSizeMin *= strength;
      particles->startSizeMax *= strength;
      particles->startSpeedMin *= strength;
      particles->startSpeedMax *= strength;
      // Particles leave from where the emitter stands when it plays; a template that played on
      // waking did so before it was moved to the contact.
      particles->Stop(true);
      particles->Play();
    }
  }
  // The burst outlives this call by kLifetime seconds, so the returned pointer should not be kept
  // beyond that.
  engine::Destroy(*burst, kLifetime);
  return burst;
}

float HitEffect::Strength(float relativeSpeed) {
  // Speed 0 gives 0.5, speed 10 gives 1, speed 20 gives 1.5, and from speed 30 on the cap holds it
  // at 2.
  float strength = kMinStrength + (1.0f - kMinStrength) * std::max(0.0f, relativeSpeed) / kStrikeSpeed;
  return std::min(strength, kMaxStrength);
}

engine::Color HitEffect::GlowColor(engine::Color main) {
  engine::Color::Hsv hsv = main.ToHsv();
  return engine::Color::FromHsv(hsv.h, kGlowSaturation, hsv.v, true);
}

std::optional<float> HitEffect::AimAngle(engine::Vector3 from, engine::Vector3 to) {
  engine::Vector3 delta = to - from;
  // The squared length is compared, so points closer than about 0.00001 units count as the same
  // and give no direction.
  if (delta.SqrMagnitude() < 9.9999994e-11f) return std::nullopt;
  return std::atan2(delta.y, delta.x) * engine::Mathf::Rad2Deg;
}
