#pragma once

#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderable.h"

namespace engine {

// Short bursts of glowing dots (goals, hits). Particles live in world space once emitted, move
// in scaled time and fade over their lifetime.
class ParticleSystem : public Renderable {
  ENGINE_COMPONENT(ParticleSystem)

 public:
  void Reflect(Reflector& r) override;
  void Awake() override;
  void Update() override;
  void Render(RenderContext& context) override;

  // A burst of `burstCount`, and continuous emission at `rate` while looping.
  void Play();
  // Ends emission; particles in flight finish unless `clear`.
  void Stop(bool clear = false);
  void Emit(int count);
  bool IsPlaying() const { return playing_; }
  // Playing, or still showing particles.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }

  std::string sprite = "sprites/Particle";
  int burstCount = 20;
  float rate = 0.0f;  // particles per second while looping
  bool loop = false;
  bool playOnAwake = false;
  Color startColor = Color::White();
  Color endColor = Color::White();  // tint reached at the end of life (alpha fades separately)
  float startSizeMin = 0.2f;
  float startSizeMax = 0.4f;
  float endSizeFactor = 0.3f;
  float startSpeedMin = 2.0f;
  float startSpeedMax = 5.0f;
  float lifetimeMin = 0.3f;
  float lifetimeMax = 0.6f;
  float direction = 90.0f;  // degrees, in the emitter's frame (90 = its up)
  float spread = 360.0f;    // degrees around `direction`
  float drag = 2.0f;        // per second
  bool fadeOverLifetime = true;
  int maxParticles = 256;

 private:
  struct Particle {
    Vector3 position;
    Vector2 velocity;
    float size;
    float age;
    float lifetime;
  };
  std::vector<Particle> particles_;
  bool playing_ = false;
  float emitDebt_ = 0.0f;
};

}  // namespace engine
