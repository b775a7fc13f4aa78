/*
 * Collect records, for each enabled body that has a drawn pose, the shift from its Transform to
 * that pose. Of then applies the shift to whatever hangs under that body. The list holds raw
 * Transform pointers, so it must be refilled or cleared before those objects go. With nothing
 * collected, Of returns the plain world pose.
 */
#include "engine/render/DrawPoses.h"

#include <cmath>

#include "engine/loop/Application.h"
#include "engine/math/Mathf.h"
#include "engine/object/Scene.h"
#include "engine/object/SceneManager.h"
#include "engine/object/Transform.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {

void DrawPoses::Collect(Application& app, float fraction) {
  shifts_.clear();
  SceneManager::Of(app).ForEachScene([&](Scene& scene) {
    for (Rigidbody2D* body : scene.FindObjectsOfType<Rigidbody2D>()) {
      if (!body->Enabled()) continue;
      std::optional<Rigidbody2D::Pose> pose = body->DrawPose(fraction);
      if (!pose) continue;
      const Transform& t = body->transform();
      shifts_.push_back({&t, t.Position().XY(), pose->position, pose->degrees - body->Rotation()});
    }
  });
}

DrawPoses::Pose DrawPoses::Of(const Transform& t) const {
  Pose pose{t.Position(), t.EulerAngles().z};
  if (shifts_.empty()) return pose;
  // The walk starts at t itself, so a body's own Transform is shifted too.
  for (const Transform* at = &t; at != nullptr; at = at->Parent()) {
    for (const Shift& s : shifts_) {
      if (s.body != at) continue;
      // Turned about the body's centre, then carried to where the body is drawn.
      float rad = s.turn * Mathf::Deg2Rad;
      // A turn of 90 takes the offset (1, 0) to (0, 1), counter-clockwise.
      float c = std::cos(rad), sn = std::sin(rad);
      Vector2 rel = pose.position.XY() - s.from;
      Vector2 turned{rel.x * c - rel.y * sn, rel.x * sn + rel.y * c};
      Vector2 drawn = s.to + turned;
      pose.position = {drawn.x, drawn.y, pose.position.z};
      pose.degrees += s.turn;
      return pose;
    }
  }
  return pose;
}

}  // namespace engine
