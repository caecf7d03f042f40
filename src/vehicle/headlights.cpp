#include "vehicle/headlights.h"

#include "game/bindings.h"

#include "platform/core/registration.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/settings.h"

namespace Quillmoor {

namespace {

// The sun the renderer lights the scene with: the one set in the render settings, else the
// brightest directional light. No sun at all is dark.
float SunLuminance() {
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

}  // namespace Quillmoor
