// Capsule character controller: step up by stepOffset, slide along what blocks the horizontal
// motion, then step down by the same amount plus any fall, keeping skinWidth off surfaces.

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_impl.h"

namespace qm {

using namespace physics_detail;

CollisionFlags CharacterController::Move(Vector3 motion) {
  Transform* t = transform();
  Vector3 start = t->position();
  auto* sub = PhysicsSubsystem::Current();
  if (!sub || !isActiveAndEnabled()) {
    t->SetPosition(start + motion);
    return CollisionFlags::None;
  }
  auto& im = sub->impl();
  if (im.structureDirty) im.Sync();
  ColliderRec* rec = im.FindCollider(this);
  if (rec && (rec->needsBuild || !rec->object)) {
    im.Sync();
    rec = im.FindCollider(this);
  }
  const btCollisionObject* self = rec ? rec->object.get() : nullptr;

  float rad = std::max(1e-3f, radius_);
  btCapsuleShape shape(rad, std::max(0.0f, height_ - 2 * rad));
  const float skin = std::max(1e-4f, skinWidth);
  const float walkable = std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * Mathf::Deg2Rad);
  CollisionFlags flags = CollisionFlags::None;
  bool grounded = false;

  btVector3 pos = ToBt(start + center());
  auto sweep = [&](btVector3 delta, btVector3& normal) -> float {
    float len = delta.length();
    if (len < 1e-7f) return 1.0f;
    float frac;
    btVector3 pt;
    btTransform from(btQuaternion::getIdentity(), pos), to(btQuaternion::getIdentity(), pos + delta);
    if (!im.Sweep(&shape, from, to, self, frac, normal, pt)) return 1.0f;
    // Stop skin short of the surface.
    return std::max(0.0f, frac - skin / len);
  };

  btVector3 horizontal(motion.x, 0, motion.z);
  float rise = std::max(0.0f, motion.y);
  float fall = std::max(0.0f, -motion.y);
  float step = horizontal.length2() > 1e-12f ? std::max(0.0f, stepOffset) : 0.0f;

  // Up: the climb of a step plus any upward motion.
  btVector3 n;
  float upTotal = rise + step;
  float upDone = 0;
  if (upTotal > 0) {
    float f = sweep(btVector3(0, upTotal, 0), n);
    upDone = upTotal * f;
    pos += btVector3(0, upDone, 0);
    if (f < 1.0f && upDone < rise) flags = flags | CollisionFlags::Above;
  }
  // Across, sliding along blocking surfaces.
  btVector3 rest = horizontal;
  for (int i = 0; i < 4 && rest.length2() > 1e-12f; ++i) {
    float f = sweep(rest, n);
    pos += rest * f;
    if (f >= 1.0f) break;
    flags = flags | CollisionFlags::Sides;
    btVector3 remaining = rest * (1.0f - f);
    btVector3 nh(n.x(), 0, n.z());
    if (nh.length2() < 1e-8f) break;
    nh.normalize();
    rest = remaining - nh * remaining.dot(nh);
  }
  // Down: undo the step climb and fall.
  float downTotal = std::max(0.0f, upDone - rise) + fall;
  if (downTotal > 0) {
    float f = sweep(btVector3(0, -downTotal, 0), n);
    pos -= btVector3(0, downTotal * f, 0);
    if (f < 1.0f) {
      if (n.y() >= walkable) {
        grounded = true;
        flags = flags | CollisionFlags::Below;
      } else {
        flags = flags | CollisionFlags::Sides;
      }
    }
  }
  // Convex sweeps can miss a surface of very large triangles (a flat ground of two triangles a
  // few kilometres across) and let the capsule sink into it a little more each frame, until it
  // falls through; rays are exact. A walkable surface that a ray down the capsule's axis finds
  // between the feet at the start (plus a step) and the feet now holds the capsule up on it.
  {
    const float halfHeight = std::max(rad, 0.5f * height_);
    const float feetBefore = start.y + center().y - halfHeight;
    const float feetNow = pos.y() - halfHeight;
    const float top = std::max(feetBefore, feetNow) + step + skin;
    const auto hits = im.RayCast(btVector3(pos.x(), top, pos.z()), btVector3(pos.x(), feetNow - skin, pos.z()),
                                 -1, false, false, self);
    if (!hits.empty() && hits.front().normal.y() >= walkable && hits.front().point.y() > feetNow + 1e-3f) {
      pos.setY(hits.front().point.y() + skin + halfHeight);
      grounded = true;
      flags = flags | CollisionFlags::Below;
    }
  }
  // Touching the ground without moving down still counts as standing on it.
  if (!grounded) {
    float f = sweep(btVector3(0, -2 * skin, 0), n);
    if (f < 1.0f && n.y() >= walkable) {
      grounded = true;
      flags = flags | CollisionFlags::Below;
    }
  }

  Vector3 end = FromBt(pos) - center();
  t->SetPosition(end);
  float dt = Time::deltaTime();
  velocity_ = dt > 0 ? (end - start) / dt : Vector3{};
  grounded_ = grounded;
  flags_ = flags;
  if (rec && rec->object) {
    btTransform pose(btQuaternion::getIdentity(), pos);
    rec->object->setWorldTransform(pose);
    rec->object->setInterpolationWorldTransform(pose);
    im.world.updateSingleAabb(rec->object.get());
    rec->chain = ChainVersion(t);
  }
  return flags;
}

bool CharacterController::SimpleMove(Vector3 speed) {
  float dt = Time::deltaTime();
  float g = Physics::gravity().y;
  fallSpeed_ = grounded_ ? g * dt : fallSpeed_ + g * dt;
  Move(Vector3{speed.x * dt, fallSpeed_ * dt, speed.z * dt});
  if (grounded_) fallSpeed_ = 0;
  return grounded_;
}

}  // namespace qm
