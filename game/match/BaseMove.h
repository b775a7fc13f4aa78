#pragma once

#include <vector>

#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/physics/Rigidbody2D.h"

class PaddleKeepOut;

// A paddle: steered toward the point its subclass names, at a capped speed, with the physics
// move so that it pushes the puck. It moves in the fixed physics step only, so it covers the
// same ground per second at any frame rate; a paddle steered by a finger or keys reads them
// once a frame and the steps up to the next frame carry that reading out.
class BaseMove : public engine::Component {
 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void FixedUpdate() override;

  virtual engine::Vector3 Target() = 0;
  virtual bool CanMove() = 0;
  // One capped step toward Target(); the cap is moveSpeed times the fixed physics step.
  virtual void DoMove();
  // A paddle that is not steered this step still gives way to a trap coming at it.
  void KeepClear();
  // Home, standing still.
  virtual void OnReset();

  engine::Ref<engine::Rigidbody2D> rigidbody;
  float moveSpeed = 1.0f;
  engine::Vector3 firstPos;
  // Where the paddle's centre may go at all. A moving paddle overrides the table's walls, so
  // without this a bot chasing the puck into a corner would push it off the table.
  bool useBounds = false;
  engine::Vector2 boundsMin{-1e6f, -1e6f};
  engine::Vector2 boundsMax{1e6f, 1e6f};
  // The bounds' corners are rounded by this much: a square corner would bring the paddle closer
  // to the table's corner block than the puck is wide, and a puck there would be crushed.
  float boundsCornerRadius = 0.0f;

  // `point` moved to the nearest place within the bounds and clear of the traps' keep-outs, on
  // the side of each trap where the paddle stands at `from`.
  engine::Vector2 Bound(engine::Vector2 point, engine::Vector2 from) const;

 private:
  // How far beyond its own step a trap may carry the paddle: a sliding trap's own step.
  static constexpr float kTrapSlack = 0.1f;
  engine::Vector2 InBox(engine::Vector2 point) const;
  // The step from `from` to `to` walked around the traps' areas, sliding along their edges: a
  // paddle never crosses a trap, so it never passes through a puck beside it or crushes one
  // against it.
  engine::Vector2 StopBeforeTraps(engine::Vector2 from, engine::Vector2 to, const std::vector<PaddleKeepOut*>& traps) const;
  engine::Vector2 Bound(engine::Vector2 point, engine::Vector2 from, const std::vector<PaddleKeepOut*>& traps) const;
  float Radius() const;

 public:

 protected:
  // The capped step from the paddle's planar position (depth 0) toward `target`, counted in three
  // dimensions, then the physics move to the result.
  void StepToward(engine::Vector3 target, float cap);
};
