#include "level/trailer_connection.h"

#include <algorithm>
#include <string_view>

#include "camera/camera_manager.h"
#include "camera/smooth_follow.h"
#include "level/checkpoints.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "vehicle/trailer.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_effects.h"

namespace Quillmoor {

QM_REGISTER_COMPONENT(TrailerConnection);
QM_REGISTER_COMPONENT(HitchMount);

namespace {

// The first two lamps of `from` replace the car's (the car's list grows when shorter).
void HandOver(std::vector<qm::Ref<qm::Light>>& car, const std::vector<qm::Ref<qm::Light>>& from) {
  const std::size_t n = std::min<std::size_t>(2, from.size());
  if (car.size() < n) car.resize(n);
  for (std::size_t i = 0; i < n; ++i) car[i] = from[i];
}

// The lights of the objects named `left` and `right` under `root` (those found).
std::vector<qm::Ref<qm::Light>> LampsNamed(qm::GameObject* root, std::string_view left, std::string_view right) {
  std::vector<qm::Ref<qm::Light>> lamps;
  for (std::string_view name : {left, right})
    for (qm::Light* l : root->GetComponentsInChildren<qm::Light>(true))
      if (l->gameObject()->name() == name) {
        lamps.emplace_back(l);
        break;
      }
  return lamps;
}

}  // namespace

void TrailerConnection::Start() {
  if (!cJoint)
    if (Trailer* t = qm::FindObjectOfType<Trailer>()) cJoint = t->gameObject();
  if (qm::GameObject* trailer = cJoint.get()) {
    if (brakeLights.empty()) brakeLights = LampsNamed(trailer, "BrakeLightL", "BrakeLightR");
    if (reverseLights.empty()) reverseLights = LampsNamed(trailer, "ReverseLightL", "ReverseLightR");
    if (flashLights.empty()) flashLights = LampsNamed(trailer, "IndicatorL", "IndicatorR");
  }
  if (qm::GameObject* car = qm::GameObject::FindWithTag("Player")) player = car->GetComponent<qm::Rigidbody>();
  if (!connectionSound) connectionSound = GetComponent<qm::AudioSource>();
}

void TrailerConnection::OnTriggerEnter(qm::Collider* other) {
  if (coupled_ || !other || other->gameObject()->name() != connectionName) return;
  Couple();
}

void TrailerConnection::Couple() {
  qm::GameObject* trailer = cJoint.get();
  qm::Rigidbody* car = player.get();
  if (!trailer || !car) {
    qm::Log::Warning("TrailerConnection: no trailer or no car body to couple");
    return;
  }
  coupled_ = true;
  // The car's lamp logic, looked up before the trailer (with lamps of its own) joins the car.
  VehicleController2017* controller = GetComponentInParent<VehicleController2017>();
  FlashLight* indicators = controller ? controller->GetComponent<FlashLight>() : GetComponentInParent<FlashLight>();

  // The chain the coupling belongs to: one on the car, else the level's (a hitch placed on a
  // spawned car has no level above it).
  CheckpointManager* chain = GetComponentInParent<CheckpointManager>();
  if (!chain) chain = qm::FindObjectOfType<CheckpointManager>();
  if (chain) chain->NextCheckpoint();

  if (auto* joint = trailer->GetComponent<qm::ConfigurableJoint>()) joint->connectedBody = car;
  else if (auto* fixed = trailer->GetComponent<qm::FixedJoint>()) fixed->connectedBody = car;
  trailer->transform()->SetParent(car->transform());

  if (connectionSound) connectionSound->Play();
  if (Trailer* t = trailer->GetComponent<Trailer>()) t->isActive = true;

  if (auto* cameras = qm::FindObjectOfType<Kit::CameraManager>()) {
    cameras->canChangeCamera = true;
    cameras->ActivateCam(0);
  }

  if (controller) {
    // The car's own lamps go dark: from now on the trailer's show braking and reversing.
    for (auto* list : {&controller->brakeLights, &controller->reverseLights})
      for (std::size_t i = 0; i < std::min<std::size_t>(2, list->size()); ++i)
        if (qm::Light* l = (*list)[i].get()) l->intensity = 0;
    HandOver(controller->brakeLights, brakeLights);
    HandOver(controller->reverseLights, reverseLights);
  }
  if (indicators) HandOver(indicators->flashLights, flashLights);

  qm::Destroy(gameObject());
}

void HitchMount::Update() {
  if (done_) {
    // The hitch goes when it couples.
    if (towView_ || mounted_) return;
    towView_ = true;
    const Trailer* t = qm::FindObjectOfType<Trailer>();
    if (!t || !t->isActive) return;
    if (auto* chase = qm::FindObjectOfType<SmoothFollow>()) chase->SetFollowDistance(_towDistance, _towHeight);
    return;
  }
  const qm::GameObject* tmpl = _hitch.get();
  if (!tmpl) {
    qm::Log::Warning("HitchMount '" + gameObject()->name() + "': no hitch template; the car gets no hitch");
    done_ = towView_ = true;
    return;
  }
  qm::GameObject* car = qm::GameObject::FindWithTag("Player");
  if (!car) return;
  done_ = true;
  qm::Transform* t = car->transform();
  float back = -2.0f;  // a car without end colliders: about a compact car's rear
  for (qm::Collider* c : car->GetComponentsInChildren<qm::Collider>(true))
    if (c->gameObject()->CompareTag("Back")) {
      back = t->InverseTransformPoint(c->transform()->position()).z;
      break;
    }
  qm::GameObject* hitch = qm::Instantiate(tmpl, t);
  hitch->transform()->SetLocalPosition({0, _height, back - _behindBack});
  mounted_ = hitch;
}

}  // namespace Quillmoor
