#include "vehicle/skid_marks.h"

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/text.h"
#include "platform/core/transform.h"
#include "platform/render/renderer.h"

namespace Quillmoor {

QM_REGISTER_COMPONENT(SkidMarks);

namespace {
// Every ribbon in the hierarchy, walked in place (no list built: this runs in play).
void ClearTrails(qm::Transform* t) {
  if (auto* trail = t->gameObject()->GetComponent<qm::TrailRenderer>()) trail->Clear();
  for (qm::Transform* child : t->children()) ClearTrails(child);
}
}  // namespace

qm::GameObject* SkidMarks::Pool::Take(const qm::GameObject* tmpl, qm::Transform* at, std::size_t budget) {
  // Marks destroyed elsewhere (their scene went) leave room.
  items.erase(std::remove_if(items.begin(), items.end(), [](const qm::Ref<qm::GameObject>& r) { return !r; }),
              items.end());
  if (items.size() < budget) {
    if (items.capacity() < budget) items.reserve(budget);
    qm::GameObject* made = qm::Instantiate(tmpl, at->position(), at->rotation(), at);
    if (made) items.emplace_back(made);
    next = 0;
    return made;
  }
  if (next >= items.size()) next = 0;
  qm::GameObject* reused = items[next].get();
  next = (next + 1) % items.size();
  // Back on the wheel, as a new one would be, with nothing of its old track.
  reused->transform()->SetParent(at);
  reused->transform()->SetPositionAndRotation(at->position(), at->rotation());
  ClearTrails(reused->transform());
  return reused;
}

void SkidMarks::Update() {
  float slip = 0.0f;  // a wheel in the air does not skid
  qm::Collider* ground = nullptr;
  if (qm::WheelCollider* wheel = CorrespondingCollider.get()) {
    qm::WheelHit hit;
    if (wheel->GetGroundHit(hit)) {
      slip = hit.sidewaysSlip;
      ground = hit.collider;
    }
  }
  if (debug) qm::Log::Info(qm::Strings::FromFloat(slip));
  ApplySlip(slip, ground);
}

void SkidMarks::ApplySlip(float slip, qm::Collider* ground) {
  qm::Transform* self = transform();
  const std::size_t budget = static_cast<std::size_t>(std::max(1, maxMarks));
  if (std::fabs(slip) > onSlip) {
    if (skiding) {
      // The trail lies in the world and follows the wheel, so it leaves a track behind.
      if (qm::GameObject* s = skid.get()) {
        s->transform()->SetParent(nullptr);
        s->transform()->SetPosition(self->position());
      }
      if (qm::GameObject* r = road.get()) {
        r->transform()->SetParent(nullptr);
        r->transform()->SetPosition(self->position());
      }
    } else {
      if (qm::AudioSource* sound = skidSound.get(); sound && !sound->isPlaying()) sound->Play();
      if (const qm::GameObject* tmpl = skidMarkTemplate.get()) {
        qm::GameObject* s = marks_.Take(tmpl, self, budget);
        if (s) s->SetName("skid");
        skid = s;
      }
      const qm::GameObject* fx = roadFX.get();
      if (fx && ground && ground->CompareTag("Road")) road = effects_.Take(fx, self, budget);
      skiding = true;
    }
  } else if (std::fabs(slip) <= offSlip) {
    skiding = false;
    if (qm::AudioSource* sound = skidSound.get(); sound && sound->isPlaying()) sound->Stop();
  }
}

}  // namespace Quillmoor
