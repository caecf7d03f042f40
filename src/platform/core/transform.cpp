/*
 * Keeps a tree of local poses and works out world poses by walking the parent links. Setters of
 * local values write and then call Touch, which gives the transform a new version stamp; world
 * setters convert into the parent's space and go through the local ones. The kept world matrix is
 * checked against those stamps up the chain, so a pose change without Touch would leave it stale.
 * A change of parent also carries the scene down the subtree and has the World refresh activation.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"

namespace qm {

QM_REGISTER_COMPONENT(Transform);

namespace {
// A zero axis inverts to 0 instead of infinity, so (2, 0, 4) gives (0.5, 0, 0.25) and inverse
// transforms stay finite on a flattened axis.
Vector3 SafeInverse(Vector3 s) {
  return {s.x != 0 ? 1.0f / s.x : 0.0f, s.y != 0 ? 1.0f / s.y : 0.0f, s.z != 0 ? 1.0f / s.z : 0.0f};
}
}  // namespace

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  Touch();
}
void Transform::SetLocalRotation(Quaternion q) {
  localRotation_ = q.normalized();
  Touch();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  Touch();
}

// Scale, then rotation, then translation, and the result is handed up as a point in the parent's
// space until the root is done.
Vector3 Transform::TransformPoint(Vector3 p) const {
  Vector3 local = localPosition_ + localRotation_ * Vector3::Scale(localScale_, p);
  return parent_ ? parent_->TransformPoint(local) : local;
}
// The exact reverse order: the ancestors are undone first, from the root down, then this
// translation, rotation and scale.
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
  return Vector3::Scale(SafeInverse(localScale_), Quaternion::Inverse(localRotation_) * (local - localPosition_));
}
// As for points but without the translation, so only length and direction change.
Vector3 Transform::TransformVector(Vector3 v) const {
  Vector3 local = localRotation_ * Vector3::Scale(localScale_, v);
  return parent_ ? parent_->TransformVector(local) : local;
}
Vector3 Transform::InverseTransformVector(Vector3 v) const {
  Vector3 local = parent_ ? parent_->InverseTransformVector(v) : v;
  return Vector3::Scale(SafeInverse(localScale_), Quaternion::Inverse(localRotation_) * local);
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }
void Transform::SetPosition(Vector3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }
Quaternion Transform::rotation() const { return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_; }
void Transform::SetRotation(Quaternion q) {
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  SetPosition(p);
  SetRotation(q);
}
Vector3 Transform::lossyScale() const { return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_; }

Matrix4x4 Transform::localToWorldMatrix() const {
  // Stamps only grow, so if no transform up to the root was stamped after the matrix was kept, it
  // still holds.
  if (worldMatrixAt_ != 0) {
    const Transform* t = this;
    while (t && t->version_ <= worldMatrixAt_) t = t->parent_;
    if (!t) return worldMatrix_;
  }
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  worldMatrix_ = parent_ ? parent_->localToWorldMatrix() * local : local;
  // The newest stamp given to any transform, so it covers every version that went into this
  // matrix.
  worldMatrixAt_ = lastStamp_;
  return worldMatrix_;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  if (World* w = world()) w->StructureChanged();
  auto& c = parent_->children_;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
  parent_ = nullptr;
  Touch();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) { Attach(parent, worldPositionStays, false); }

void Transform::Attach(Transform* parent, bool worldPositionStays, bool isNewObject) {
  if (parent == parent_) return;
  // IsChildOf is true for the transform itself, so this refuses self-parenting too. A cycle would
  // make every walk to the root endless.
  if (parent && parent->IsChildOf(this)) {
    Log::Error("cannot parent '" + name() + "' under its own descendant '" + parent->name() + "'");
    return;
  }
  if (!isNewObject) ++reparents_;
  // The world pose must be read while the old parent is still linked.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
    if (World* w = world()) w->StructureChanged();
    // An object lives in its parent's scene.
    GameObject* go = gameObject();
    Scene* s = parent->gameObject()->scene();
    if (go->scene_ != s) {
      // Each object holds its own scene pointer, so the whole subtree is rewritten. Moving to no
      // parent leaves the scene as it was.
      std::vector<Transform*> stack{this};
      while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()->scene_ = s;
        for (Transform* c : t->children_) stack.push_back(c);
      }
    }
  }
  if (worldPositionStays) {
    // Expresses the old world pose in the new parent's space: a world scale of 6 under a parent
    // scale of 2 becomes a local 3.
    localPosition_ = parent ? parent->InverseTransformPoint(wp) : wp;
    localRotation_ = parent ? (Quaternion::Inverse(parent->rotation()) * wr).normalized() : wr;
    localScale_ = parent ? Vector3::Scale(ws, SafeInverse(parent->lossyScale())) : ws;
  }
  Touch();
  // Comes after the new link is in place, since the World reads the parent to decide whether this
  // object is active.
  if (World* w = world()) w->OnActiveChanged(gameObject());
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& c = parent_->children_;
  return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& c = parent_->children_;
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
  // Clamped after the removal, so the top value is the count of the others: with 3 children, index
  // 5 becomes 2, the last place.
  index = std::clamp(index, 0, static_cast<int>(c.size()));
  c.insert(c.begin() + index, this);
  if (World* w = world()) w->StructureChanged();
}

// For "a/b" the first turn finds child a and leaves "b", the second finds b and leaves nothing. An
// empty path gives this transform, and among equal names the first sibling wins.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

void Transform::Rotate(Vector3 euler, Space relativeTo) {
  Quaternion q = Quaternion::Euler(euler);
  // Multiplying on the right turns about the object's own axes; multiplying the world rotation on
  // the left turns about the world's.
  if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
  else SetRotation(q * rotation());
}
void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
  Quaternion q = Quaternion::AngleAxis(degrees, axis);
  if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
  else SetRotation(q * rotation());
}
void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
  Quaternion q = Quaternion::AngleAxis(degrees, axis);
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}
void Transform::Translate(Vector3 t, Space relativeTo) {
  // TransformDirection only rotates, so a Self move covers the length of t in world units whatever
  // the scale.
  SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(t) : t));
}
void Transform::LookAt(Vector3 target, Vector3 worldUp) {
  Vector3 d = target - position();
  // A target within about 1e-6 of the position gives no usable direction, so the rotation is kept.
  if (d.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(d, worldUp));
}

}  // namespace qm
