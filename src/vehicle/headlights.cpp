#include "vehicle/headlights.h"

#include <cstdint>

#include "game/bindings.h"

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/settings.h"

namespace Quillmoor {

namespace {

// The sun the renderer lights the scene with: the one set in the render settings, else the
// brightest directional light. No sun at all is dark.
float MeasureSunLuminance() {
  const qm::Light* sun = qm::RenderSettings::sun.get();
  if (!sun || !sun->isActiveAndEnabled() || sun->type != qm::LightType::Directional) {
    sun = nullptr;
    for (const qm::Light* l : qm::Light::allLights())
      if (l->type == qm::LightType::Directional && (!sun || l->intensity > sun->intensity)) sun = l;
  }
  if (!sun) return 0.0f;
  const qm::Color c = sun->color;
  return (0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b) * sun->intensity;
}

// Every car's headlights ask the same question each frame, and with no sun set in the render
// settings the answer is a walk over every light in the scene (the cars' own lamps among them):
// measured once a frame per World it stays linear in the number of cars.
struct SunLuminanceThisFrame {
  std::uint64_t frame = ~std::uint64_t{0};
  float value = 0.0f;
};

float SunLuminance() {
  qm::World* world = qm::World::CurrentOrNull();
  if (!world) return MeasureSunLuminance();
  auto& cached = world->Local<SunLuminanceThisFrame>();
  if (cached.frame != qm::Time::frameCount()) {
    cached.frame = qm::Time::frameCount();
    cached.value = MeasureSunLuminance();
  }
  return cached.value;
}

}  // namespace

void Headlights::Start() { Update(); }

void Headlights::Update() {
  if (Bindings::Down(DriveAction::Headlights)) ToggleFullBeam();
  lit_ = SunLuminance() < darkBelow;
  if (!applied_ || lit_ != appliedLit_ || fullBeam != appliedFull_) Apply();
}

void Headlights::Apply() {
  applied_ = true;
  appliedLit_ = lit_;
  appliedFull_ = fullBeam;
  const Beam& b = fullBeam ? full : dipped;
  for (const qm::Ref<qm::Light>& ref : beams) {
    qm::Light* l = ref.get();
    if (!l) continue;
    l->type = qm::LightType::Spot;
    l->range = b.range;
    l->spotAngle = b.spotAngle;
    l->intensity = lit_ ? b.intensity : 0.0f;
    l->transform()->SetLocalEulerAngles(qm::Vector3{b.pitch, 0, 0});
  }
  if (qm::Light* f = fill.get()) f->intensity = lit_ ? fillIntensity : 0.0f;
}

QM_REGISTER_COMPONENT(Headlights);

Headlights* HeadlightsSwitch::Find() {
  if (!lights_.get()) lights_ = qm::FindObjectOfType<Headlights>();  // the car is spawned after the HUD
  return lights_.get();
}

void HeadlightsSwitch::ToggleFullBeam() {
  if (Headlights* h = Find()) h->ToggleFullBeam();
}

void HeadlightsSwitch::LateUpdate() {
  const Headlights* h = Find();
  qm::GameObject* b = _button.get();
  if (b && b->activeSelf() != (h && h->lit())) b->SetActive(h && h->lit());
}

QM_REGISTER_COMPONENT(HeadlightsSwitch);

}  // namespace Quillmoor
