/*
 * Holds local position, Euler angles and scale, and derives the world matrix and rotation from the
 * parent chain when they are asked for. A setter stamps its transform from one shared counter and
 * flags the subtree stale; a getter brings the parent's value up to date, combines it with the
 * local one and keeps the result. Reparenting also moves the object between scenes if needed and
 * ends with a refresh of its activation.
 */
#include "engine/object/Transform.h"

#include <algorithm>
#include <atomic>

#include "engine/object/GameObject.h"
#include "engine/object/Scene.h"

namespace engine {

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  MarkWorldChanged();
}

void Transform::SetLocalEulerAngles(Vector3 degrees) {
  localEuler_ = degrees;
  localRotationStale_ = true;
  MarkWorldChanged();
}

void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  MarkWorldChanged();
}

namespace {
// Shared by all transforms, so stamps taken on different ones can be compared. The first stamp
// given out is 1; 0 means never changed.
std::atomic<uint64_t> lastStamp{0};
}  // namespace

uint64_t Transform::WorldStamp() const {
  uint64_t stamp = changeStamp_;
  // The newest stamp on the chain wins: 5 under a parent stamped 9 gives 9. Moving under a parent
  // with older stamps still raises the result, because the move itself gives this transform a new
  // highest stamp.
  for (const Transform* p = parent_; p != nullptr; p = p->parent_) stamp = std::max(stamp, p->changeStamp_);
  return stamp;
}

void Transform::MarkWorldChanged() {
  // Stamped here and never below: WorldStamp looks up the chain.
  changeStamp_ = ++lastStamp;
  MarkSubtreeStale();
}

void Transform::MarkSubtreeStale() {
  worldStale_ = true;
  worldRotationStale_ = true;
  for (Transform* child : children_) {
    // A child with both flags set has a fully stale subtree and is skipped, so repeated moves
    // between reads stay cheap. One fresh value is enough to need the walk.
    if (!child->worldStale_ || !child->worldRotationStale_) child->MarkSubtreeStale();
  }
}

Quaternion Transform::LocalRotation() const {
  if (localRotationStale_) {
    localRotation_ = Quaternion::Euler(localEuler_);
    localRotationStale_ = false;
  }
  return localRotation_;
}

Matrix4x4 Transform::LocalToWorld() const {
  if (worldStale_) {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, LocalRotation(), localScale_);
    // The parent call clears the parent's flag before this one is cleared, which keeps the rule
    // that MarkSubtreeStale skips by.
    world_ = parent_ != nullptr ? parent_->LocalToWorld() * local : local;
    worldStale_ = false;
  }
  return world_;
}

Vector3 Transform::Position() const {
  return parent_ != nullptr ? parent_->LocalToWorld().MultiplyPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
  SetLocalPosition(parent_ != nullptr ? parent_->WorldToLocal().MultiplyPoint(world) : world);
}

Quaternion Transform::Rotation() const {
  if (worldRotationStale_) {
    Quaternion local = LocalRotation();
    worldRotation_ = parent_ != nullptr ? (parent_->Rotation() * local).Normalized() : local;
    worldRotationStale_ = false;
  }
  return worldRotation_;
}

void Transform::SetRotation(Quaternion world) {
  // From world = parent * local follows local = inverse(parent) * world. It is stored as Euler
  // angles, so reading it back can differ by rounding.
  Quaternion local = parent_ != nullptr ? parent_->Rotation().Inverse() * world : world;
  SetLocalEulerAngles(local.Normalized().EulerAngles());
}

Vector3 Transform::LossyScale() const {
  Vector3 s = localScale_;
  for (const Transform* p = parent_; p != nullptr; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
  return s;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  for (Transform* p = parent; p != nullptr; p = p->parent_) {
    if (p == this) return;  // would make a cycle
  }
  // Read before any link changes; afterwards these would be worked out from the new parent.
  Vector3 worldPos = Position();
  Quaternion worldRot = Rotation();
  Vector3 worldScale = LossyScale();

  Scene& oldScene = gameObject().scene();
  // MoveSubtree takes a root object, so the old link has to go before the scene changes.
  DetachFromParent();
  if (parent != nullptr) {
    Scene& newScene = parent->gameObject().scene();
    if (&newScene != &oldScene) oldScene.MoveSubtree(gameObject(), newScene);
    parent_ = parent;
    parent->children_.push_back(this);
  }
  MarkWorldChanged();
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vector3 parentScale = parent_ != nullptr ? parent_->LossyScale() : Vector3::One();
    // A world scale of 6 under a parent scale of 3 is stored as 2. On an axis where the parent
    // scale is 0 the world scale is stored undivided.
    auto safeDiv = [](float a, float b) { return b != 0.0f ? a / b : a; };
    SetLocalScale({safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                   safeDiv(worldScale.z, parentScale.z)});
  }
  gameObject().scene().RefreshActivation(gameObject());
}

void Transform::DetachFromParent() {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  MarkWorldChanged();
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // "a//b" and "./a/b" lead to the same place as "a/b", and an empty path gives this transform
    // itself.
    if (name.empty() || name == ".") continue;
    const Transform* next = nullptr;
    for (Transform* child : current->children_) {
      // Among children of the same name the first in sibling order is taken, with no return to the
      // others if the rest of the path fails there.
      if (child->gameObject().Name() == name) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

Transform& Transform::Root() {
  Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return *t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

int Transform::SiblingIndex() const {
  if (parent_ == nullptr) return 0;
  auto& siblings = parent_->children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  // Clamped after the removal, so the size is the last valid place: among three siblings, index 5
  // becomes 2.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
  gameObject().scene().Touch();  // the order things are found and laid out in has changed
}

}  // namespace engine
