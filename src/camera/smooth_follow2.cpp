/*
 * Each LateUpdate eases the camera's position towards a point in the target's frame, then turns it
 * towards the target, and only then hands the result to the guidance framing. Without a target the
 * whole step is skipped.
 */
#include "camera/smooth_follow2.h"

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"

namespace Quillmoor::Kit {

void SmoothFollow2::Start() {
  if (qm::GameObject* player = qm::GameObject::FindWithTag("Player")) target = player->transform();
}

void SmoothFollow2::LateUpdate() {
  qm::Transform* t = target.get();
  if (!t) return;
  qm::Transform* self = transform();
  const float dt = qm::Time::deltaTime();

  const qm::Vector3 wanted = t->TransformPoint({0.0f, height, followBehind ? -distance : distance});
  // The clamp keeps a long frame from overshooting: at damping 5 a 0.02 s frame covers a tenth of
  // the remaining gap, and from 0.2 s up the camera lands on the point.
  self->SetPosition(qm::Vector3::Lerp(self->position(), wanted, qm::Mathf::Clamp01(dt * damping)));

  if (smoothRotation) {
    const qm::Vector3 toTarget = t->position() - self->position();
    if (toTarget.sqrMagnitude() < 1e-10f) return;  // no direction to look along
    const qm::Quaternion wantedRotation = qm::Quaternion::LookRotation(toTarget, t->up());
    // From last frame's aim at the car, not from the framed rotation drawn.
    if (!aimed_) aim_ = self->rotation();
    aim_ = qm::Quaternion::Slerp(aim_, wantedRotation, dt * rotationDamping);
    aimed_ = true;
    self->SetRotation(aim_);
  } else {
    self->LookAt(t->position(), t->up());
  }
  framing_.groundY = t->position().y;
  if (qm::Camera* cam = GetComponent<qm::Camera>()) framing_.Apply(*self, *cam, dt);
}

QM_REGISTER_COMPONENT(SmoothFollow2);

}  // namespace Quillmoor::Kit
