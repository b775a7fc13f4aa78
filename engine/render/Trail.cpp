/*
 * Records recent positions in Update and draws them as shrinking, fading sprites in Render.
 * points_ runs from the newest position at the front to the oldest at the back, and both methods
 * rely on that order.
 */
#include "engine/render/Trail.h"

#include <algorithm>

#include "engine/assets/Reflect.h"
#include "engine/loop/Application.h"
#include "engine/math/Mathf.h"
#include "engine/object/GameObject.h"
#include "engine/object/Transform.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/RenderContext.h"

namespace engine {

void Trail::Reflect(Reflector& r) {
  r.Field("sprite", sprite);
  r.Field("sortingOrder", sortingOrder);
  r.Field("color", color);
  r.Field("minSpeed", minSpeed);
  r.Field("length", length);
  r.Field("width", width);
  r.Field("endWidthFactor", endWidthFactor);
  r.Field("maxStep", maxStep);
}

// Forgets the last position too, so a move made while disabled does not count as a step.
void Trail::OnEnable() {
  points_.clear();
  hasLast_ = false;
  speed_ = 0.0f;
}

void Trail::Update() {
  float dt = time().deltaTime;
  if (dt <= 0.0f) return;  // paused: the trail holds still with the match
  Vector3 here = transform().Position();
  float step = hasLast_ ? (here - last_).Magnitude() : 0.0f;
  // Stored before the jump check, so the frame after a teleport measures from the landing place.
  last_ = here;
  hasLast_ = true;
  if (step > maxStep) {
    points_.clear();
    speed_ = 0.0f;
    return;
  }
  const Rigidbody2D* body = gameObject().GetComponent<Rigidbody2D>();
  speed_ = body != nullptr ? body->Velocity().Magnitude() : step / dt;
  if (speed_ >= minSpeed) {
    points_.push_front(here);
    while (static_cast<int>(points_.size()) > std::max(0, length)) points_.pop_back();
  } else if (!points_.empty()) {
    points_.pop_back();
  }
}

void Trail::Render(RenderContext& context) {
  if (points_.size() < 2) return;
  TextureRef texture = context.Sprite(sprite);
  if (!texture) return;
  // The head sits under the body itself; the tail thins and fades behind it.
  float n = static_cast<float>(std::max(1, length));
  // Runs from the tail towards the head and stops at index 1, so newer points are drawn later and
  // the head itself is skipped.
  for (std::size_t i = points_.size(); i-- > 1;) {
    float t = static_cast<float>(i) / n;
    Color tint = color;
    tint.a = color.a * (1.0f - t);
    float size = width * Mathf::LerpUnclamped(1.0f, endWidthFactor, t);
    context.DrawWorld(texture, points_[i], {size, size}, 0.0f, tint);
  }
}

}  // namespace engine
