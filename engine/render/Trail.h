#pragma once

#include <deque>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderable.h"

namespace engine {

// A fading line of sprites behind a fast body: each frame it moves at `minSpeed` or more adds
// where it stands, up to `length` points; slower, the tail shortens by one point a frame until
// it is gone. A jump longer than `maxStep` in one frame (a teleport) clears it. It only looks:
// it draws no random numbers and touches no body.
class Trail : public Renderable {
  ENGINE_COMPONENT(Trail)

 public:
  void Reflect(Reflector& r) override;
  void OnEnable() override;
  void Update() override;
  void Render(RenderContext& context) override;

  int PointCount() const { return static_cast<int>(points_.size()); }
  // The body's speed this frame: its rigid body's when it has one, else how far it moved.
  float Speed() const { return speed_; }

  std::string sprite = "sprites/Particle";
  Color color = Color::White();
  float minSpeed = 6.0f;
  int length = 8;
  float width = 0.6f;        // world units at the head
  float endWidthFactor = 0.3f;
  float maxStep = 3.0f;

 private:
  std::deque<Vector3> points_;
  Vector3 last_;
  bool hasLast_ = false;
  float speed_ = 0.0f;
};

}  // namespace engine
