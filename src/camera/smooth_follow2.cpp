#include "camera/smooth_follow2.h"

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"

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
  self->SetPosition(qm::Vector3::Lerp(self->position(), wanted, qm::Mathf::Clamp01(dt * damping)));

  if (smoothRotation) {
    const qm::Vector3 toTarget = t->position() - self->position();
    if (toTarget.sqrMagnitude() < 1e-10f) return;  // no direction to look along
    const qm::Quaternion wantedRotation = qm::Quaternion::LookRotation(toTarget, t->up());
    self->SetRotation(qm::Quaternion::Slerp(self->rotation(), wantedRotation, dt * rotationDamping));
  } else {
    self->LookAt(t->position(), t->up());
  }
}

QM_REGISTER_COMPONENT(SmoothFollow2);

}  // namespace Quillmoor::Kit
