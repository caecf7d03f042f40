#pragma once
// Position, rotation and scale of an object in the hierarchy. A child's world pose is the
// parent's world pose times its local pose. Angles in degrees; see math.h for conventions.

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace qm {

enum class Space { World, Self };

class Transform final : public Component {
  QM_COMPONENT(Transform)

 public:
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q);
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q);
  // Product of the scales up the hierarchy (exact without rotated non-uniform parents).
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  // Turns the object so its forward points along v (up kept as close to world up as possible).
  void SetForward(Vector3 v) { SetRotation(Quaternion::LookRotation(v)); }

  Transform* parent() const { return parent_; }
  // worldPositionStays: keep the world pose (default) or keep the local values.
  // Re-parenting may change whether the object is active in the hierarchy.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  bool IsChildOf(const Transform* ancestor) const;  // true for itself
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(static_cast<std::size_t>(index)); }
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->childCount() - 1 : 0); }
  // A direct child by name, or a path of names separated by '/'; null when absent.
  Transform* Find(std::string_view path) const;

  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 TransformVector(Vector3 v) const;
  Vector3 InverseTransformVector(Vector3 v) const;
  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

  // Rotation by Euler angles (degrees) in the object's own frame (default) or the world's.
  void Rotate(Vector3 euler, Space relativeTo = Space::Self);
  void Rotate(Vector3 axis, float degrees, Space relativeTo = Space::Self);
  void RotateAround(Vector3 point, Vector3 axis, float degrees);
  void Translate(Vector3 t, Space relativeTo = Space::Self);
  // Points forward at the target; up as close to worldUp as the forward allows.
  void LookAt(Vector3 target, Vector3 worldUp = Vector3::up());
  void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

  // Changes on every change to this transform's local values or its parent (physics detects
  // teleports): a stamp from one counter for the process, so it only grows, and a transform
  // changed later than another has the greater stamp.
  std::uint64_t version() const { return version_; }
  // Bumped whenever an existing object moves to another parent, in any World (a new object
  // taking its first parent as it is made does not count): physics re-finds which body owns
  // each collider only when this has moved since it last looked.
  static std::uint64_t reparentCount() { return reparents_; }
  // Physics marks the transforms above its static colliders; any change to a marked transform
  // counts here, so a step in which the count stands needs to look at none of them.
  void MarkWatched() const { watched_ = true; }
  static std::uint64_t watchedChanges() { return watchedChanges_; }

  template <class V>
  void Reflect(V&) {}

 private:
  friend class GameObject;
  friend class World;
  void DetachFromParent();
  void Touch() {
    version_ = ++lastStamp_;
    if (watched_) ++watchedChanges_;
  }
  void Attach(Transform* parent, bool worldPositionStays, bool isNewObject);
  static inline std::uint64_t reparents_ = 0;
  static inline std::uint64_t watchedChanges_ = 0;
  mutable bool watched_ = false;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::uint64_t version_ = 0;
  static inline std::uint64_t lastStamp_ = 0;  // the latest version given out
  // localToWorldMatrix's last answer, valid while no transform from here to the root has a
  // version newer than worldMatrixAt_ (0: none kept). The draw list reads every renderer's
  // matrix every frame and most of them stand still.
  mutable Matrix4x4 worldMatrix_;
  mutable std::uint64_t worldMatrixAt_ = 0;
};

}  // namespace qm
