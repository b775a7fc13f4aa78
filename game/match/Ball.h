#pragma once

#include "engine/math/Random.h"
#include "engine/math/Vector3.h"
#include "engine/object/Component.h"
#include "engine/object/Ref.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/routine/Routine.h"

// The offline puck: physics plus a speed limit, a drag that builds while it is fast, a nudge
// off dead-straight paths, and the restarts after a goal and on replay.
class Ball : public engine::Component {
  ENGINE_COMPONENT(Ball)

 public:
  void Reflect(engine::Reflector& r) override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter2D(const engine::Collision2D& collision) override;

  // Where the puck waits between a goal and its restart: far above the table, out of reach of
  // every paddle, wall and goal.
  static constexpr float PARK_HEIGHT = 10000.0f;
  static bool IsParked(engine::Vector3 position) { return position.y > PARK_HEIGHT / 2.0f; }
  // A puck running exactly along an axis would bounce between two rails for ever: a random
  // sideways impulse takes it off. The online puck kicks the same way.
  static void KickOffAnAxis(engine::Rigidbody2D& body, engine::Random& random);

  // After a goal: off the field at once, back on the conceding side 0.5 s later. `direction`
  // is 1 after a goal into player 1's goal, -1 after one into player 2's.
  void ResetPosition(int direction);
  // Replay and revive: straight back to the centre.
  void OnReset();
  // Where a puck served at `spot` goes: the spot itself, or the nearest place on its side that no
  // trap keeps the paddles from (a bar spinning over the centre covers the usual spots).
  engine::Vector3 ServeSpot(engine::Vector3 spot) const;

  engine::Ref<engine::Rigidbody2D> rigidbody;
  float velocityLimit = 100.0f;
  engine::Vector3 centerPosition;
  engine::Vector3 p1Position;
  engine::Vector3 p2Position;
  engine::Vector3 firstScale = engine::Vector3::One();
  float currentLimit = 100.0f;
  // How fast the drag builds, per second, while the puck is faster than √5 units a second.
  float dragGrowth = 70.0f;
  // The drag of a slow puck (at most √5 units a second): the table's own friction, so that a
  // puck no paddle can reach comes to rest instead of coasting for ever.
  float slowDrag = 0.15f;
  // A puck that has stayed within a unit of one spot for this long during play (pinned against
  // a wall and jostled there, or lying where no paddle can reach) is given to the player on
  // whose side it stopped, as a referee would. 0 turns the rule off.
  float stuckSeconds = 5.0f;
  // A puck this slow for `restSeconds` is given the same way: it may lie in the strip along the
  // centre line that neither paddle reaches (their bounds leave the puck room to pass between
  // them), or crawl along for ever; the same for a puck carried along by a trap, where no paddle
  // may go. 0 turns this off.
  float restSpeed = 0.5f;
  float restSeconds = 1.5f;
  // A puck that no paddle has touched for this long during play (bounced about by a trap, or
  // shadowed by a bot that waits beside it) is given the same way. 0 turns this off.
  float untouchedSeconds = 6.0f;

 private:
  // How far inside a puck lying beside a trap's area may be for a paddle at the area's edge to
  // strike it well.
  static constexpr float kServeReach = 0.75f;
  engine::Routine OnLateUpdate();
  engine::Routine DelayReset(int direction);
  void PlaceAt(engine::Vector3 position, bool stop);
  void WatchForStall();
  void Pop();

  engine::Vector3 stillAt_;
  float stillFor_ = 0.0f;
  float restFor_ = 0.0f;
  float untouchedFor_ = 0.0f;
};
