#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/object/Component.h"

namespace engine {

// Position, Euler rotation (degrees) and scale relative to the parent, with world-space views.
// World values are derived on demand and kept until this transform or one above it changes, so
// a change anywhere in the parent chain is seen at once and an unchanged chain is not walked.
class Transform final : public Component {
  ENGINE_COMPONENT(Transform)

 public:
  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Vector3 LocalEulerAngles() const { return localEuler_; }
  void SetLocalEulerAngles(Vector3 degrees);
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);
  Quaternion LocalRotation() const;

  Vector3 Position() const;
  void SetPosition(Vector3 world);
  Quaternion Rotation() const;
  void SetRotation(Quaternion world);
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
  // Scale in world space, exact for uniform or axis-aligned scales.
  Vector3 LossyScale() const;

  Matrix4x4 LocalToWorld() const;
  Matrix4x4 WorldToLocal() const { return LocalToWorld().Inverse(); }
  Vector3 TransformPoint(Vector3 local) const { return LocalToWorld().MultiplyPoint(local); }
  Vector3 InverseTransformPoint(Vector3 world) const { return WorldToLocal().MultiplyPoint(world); }
  Vector3 Up() const { return Rotation() * Vector3{0, 1, 0}; }
  Vector3 Right() const { return Rotation() * Vector3{1, 0, 0}; }

  // Moves on whenever this transform's world pose may have changed (its own or an ancestor's
  // local values, or its parent): a value worked out from the pose stays right while this stays.
  uint64_t WorldStamp() const;

  Transform* Parent() const { return parent_; }
  // Keeps the world pose unless `worldPositionStays` is false. Parenting into another scene
  // moves the object (and its subtree) into that scene.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  std::size_t ChildCount() const { return children_.size(); }
  Transform& Child(std::size_t i) const { return *children_[i]; }
  // A descendant by a "/"-separated path of names, or nullptr.
  Transform* Find(std::string_view path) const;
  Transform& Root();
  bool IsChildOf(const Transform& ancestor) const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);

 private:
  friend class GameObject;
  friend class Scene;

  void DetachFromParent();
  // This transform's and its subtree's world values are out of date.
  void MarkWorldChanged();
  void MarkSubtreeStale();

  Vector3 localPosition_{};
  Vector3 localEuler_{};
  Vector3 localScale_ = Vector3::One();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  // Kept world values. A stale transform's whole subtree is stale too: a value is only brought
  // up to date after its parent's.
  mutable Matrix4x4 world_;
  mutable Quaternion worldRotation_;
  mutable Quaternion localRotation_;
  uint64_t changeStamp_ = 0;  // when this transform's own values or parent last changed
  mutable bool worldStale_ = true;
  mutable bool worldRotationStale_ = true;
  mutable bool localRotationStale_ = true;
};

}  // namespace engine
