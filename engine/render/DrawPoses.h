#pragma once

#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class Application;
class Transform;

// Where a frame draws what rides on physics bodies. Bodies move only in fixed steps, so a frame
// drawn between two steps would show the last step's pose for several frames in a row at a high
// frame rate, and jump at a low one. Each moving body is drawn instead at Time::interpolation of
// the way from its pose before the last step to its pose after it (Rigidbody2D::DrawPose), and
// everything under it in the hierarchy moves and turns with it. That costs at most one step of
// lag and keeps motion even at any frame rate; the simulation itself never sees these poses.
class DrawPoses {
 public:
  struct Pose {
    Vector3 position;
    float degrees = 0.0f;
  };

  // The bodies of the loaded scenes, `fraction` (0..1) of the way through their last step.
  void Collect(Application& app, float fraction);
  void Clear() { shifts_.clear(); }
  // Where to draw `t`: its world pose, carried along by the body it rides when that body is
  // drawn between steps. Bodies nested under bodies are not supported (see Rigidbody2D); the
  // nearest moving one counts.
  Pose Of(const Transform& t) const;
  bool Empty() const { return shifts_.empty(); }

 private:
  struct Shift {
    const Transform* body;
    Vector2 from;  // the body's Transform as the last step left it
    Vector2 to;    // where it is drawn
    float turn;    // degrees from its last step's angle to the drawn one
  };
  std::vector<Shift> shifts_;
};

}  // namespace engine
