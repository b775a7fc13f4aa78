/*
 * Simulates and draws a pool of short-lived particles. Play and the looping part of Update both
 * create them through Emit, which places them at the Transform's current position; Update then
 * ages, slows, moves and removes them. Render derives colour and size from age over lifetime
 * alone, so nothing about a particle's look is stored beyond its starting size.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/math/Mathf.h"
#include "engine/object/Transform.h"
#include "engine/render/RenderContext.h"

namespace engine {

void ParticleSystem::Reflect(Reflector& r) {
  r.Field("sprite", sprite);
  r.Field("sortingOrder", sortingOrder);
  r.Field("burstCount", burstCount);
  r.Field("rate", rate);
  r.Field("loop", loop);
  r.Field("playOnAwake", playOnAwake);
  r.Field("startColor", startColor);
  r.Field("endColor", endColor);
  r.Field("startSizeMin", startSizeMin);
  r.Field("startSizeMax", startSizeMax);
  r.Field("endSizeFactor", endSizeFactor);
  r.Field("startSpeedMin", startSpeedMin);
  r.Field("startSpeedMax", startSpeedMax);
  r.Field("lifetimeMin", lifetimeMin);
  r.Field("lifetimeMax", lifetimeMax);
  r.Field("direction", direction);
  r.Field("spread", spread);
  r.Field("drag", drag);
  r.Field("fadeOverLifetime", fadeOverLifetime);
  r.Field("maxParticles", maxParticles);
}

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  playing_ = true;
  emitDebt_ = 0.0f;
  Emit(burstCount);
  // A system that only bursts stops counting as playing here, at once; IsAlive stays true until
  // its last particle expires.
  playing_ = loop && rate > 0.0f;
}

void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
  Random& random = app().random();
  Vector3 origin = transform().Position();
  float turn = transform().EulerAngles().z;
  // At maxParticles the rest of the request is dropped, not queued for later.
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    float angle = (direction + turn + random.Range(-spread * 0.5f, spread * 0.5f)) * Mathf::Deg2Rad;
    float speed = random.Range(startSpeedMin, startSpeedMax);
    Particle p;
    p.position = origin;
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.size = random.Range(startSizeMin, startSizeMax);
    p.age = 0.0f;
    // The floor keeps the lifetime above zero, since Render divides by it.
    p.lifetime = std::max(0.01f, random.Range(lifetimeMin, lifetimeMax));
    particles_.push_back(p);
  }
}

void ParticleSystem::Update() {
  float dt = time().deltaTime;
  if (dt <= 0.0f) return;
  // Held at zero so that a long frame stops particles and cannot reverse them: with drag 2, a dt
  // of 0.1 keeps 0.8 of the speed, and 0.5 or more keeps none.
  float keep = std::max(0.0f, 1.0f - drag * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity *= keep;
    p.position += Vector3(p.velocity * dt);
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
  if (playing_ && loop && rate > 0.0f) {
    emitDebt_ += rate * dt;
    // Fractions carry over between frames: a rate of 30 at a dt of 1/60 adds 0.5 a frame, so one
    // particle appears every second frame.
    int whole = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(whole);
    Emit(whole);
  }
}

void ParticleSystem::Render(RenderContext& context) {
  if (particles_.empty()) return;
  TextureRef texture = context.Sprite(sprite);
  if (!texture) return;
  for (const Particle& p : particles_) {
    float t = Mathf::Clamp01(p.age / p.lifetime);
    Color tint = Color::Lerp(startColor, endColor, t);
    // Replaces the blended alpha, so endColor's own alpha has no effect.
    tint.a = startColor.a * (fadeOverLifetime ? 1.0f - t : 1.0f);
    float size = p.size * Mathf::LerpUnclamped(1.0f, endSizeFactor, t);
    context.DrawWorld(texture, p.position, {size, size}, 0.0f, tint);
  }
}

}  // namespace engine
