/*
 * Counts the player's colliders in the zone, so the camera and the cycling lock change only on the
 * first entry and the last exit; the checkpoints stay shown.
 */
#include "camera/trailer_camera.h"

#include "platform/core/registration.h"

namespace Quillmoor::Kit {

QM_REGISTER_COMPONENT(TrailerCamera);

namespace {
bool IsPlayer(const qm::Collider* c) { return c && c->BelongsToTag("Player"); }
}  // namespace

void TrailerCamera::Start() {
  if (checkPoints) checkPoints->SetActive(false);
  manager = qm::FindObjectOfType<CameraManager>();
}

void TrailerCamera::OnTriggerEnter(qm::Collider* other) {
  if (!IsPlayer(other) || inside_++ > 0) return;
  if (CameraManager* m = manager.get()) {
    m->ActivateCam(cameraIndex);
    m->canChangeCamera = false;
  }
  if (checkPoints) checkPoints->SetActive(true);
  if (helpArrow) qm::Destroy(helpArrow.get());
}

void TrailerCamera::OnTriggerExit(qm::Collider* other) {
  // An exit at zero is ignored, so the count can't go negative; with two colliders inside, the
  // first exit leaves 1 and returns.
  if (!IsPlayer(other) || inside_ == 0 || --inside_ > 0) return;
  if (CameraManager* m = manager.get()) {
    m->ActivateCam(0);
    m->canChangeCamera = true;
  }
}

}  // namespace Quillmoor::Kit
