#include "vehicle/parking_aids.h"

#include <algorithm>
#include <cmath>

#include "game/keys.h"
#include "platform/audio/audio.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/settings.h"
#include "platform/ui/gui.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor {

using qm::Vector3;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kReverseHold = 1.0f;  // s
const qm::WheelCollider* wheelAt(const VehicleController2017& c, std::size_t i) {
  return i < c.Wheel_Colliders.size() ? c.Wheel_Colliders[i].get() : nullptr;
}
}  // namespace

float ParkingAids::BeepPeriod(float d) {
  if (!(d < kRange)) return -1.0f;
  if (d < kSteady) return 0.0f;
  return kFastPeriod + (d - kSteady) / (kRange - kSteady) * (kSlowPeriod - kFastPeriod);
}

Vector3 ParkingAids::GuidePoint(float s, int side, float steerDeg, float wheelbase, float halfTrack, float rearAxleZ) {
  const float x0 = static_cast<float>(side) * halfTrack;
  const float t = std::tan(steerDeg * qm::Mathf::Deg2Rad);
  if (std::fabs(t) < 1e-4f || wheelbase <= 0) return {x0, 0, rearAxleZ - s};
  // Turning centre on the rear axle's line, to the side the wheels point. Reversing by s
  // turns the car about it by -s / R (a forward drive by s would turn it by +s / R).
  const float R = wheelbase / t;
  const float psi = -s / R;
  const float dx = x0 - R, c = std::cos(psi), sn = std::sin(psi);
  return {R + dx * c, 0, rearAxleZ - dx * sn};
}

void ParkingAids::Start() {
  controller_ = gameObject()->GetComponent<VehicleController2017>();
  sensorsOn = Keys::SwitchOn(Keys::kParkingSensors);
  rearViewOn = Keys::SwitchOn(Keys::kRearViewCamera);
  if (VehicleController2017* c = controller_.get()) {
    // Wheelbase and track from the wheels as placed (FL, FR, RL, RR).
    const qm::WheelCollider* fl = wheelAt(*c, 0);
    const qm::WheelCollider* rl = wheelAt(*c, 2);
    const qm::WheelCollider* rr = wheelAt(*c, 3);
    if (fl && rl && rr) {
      const Vector3 f = transform()->InverseTransformPoint(fl->transform()->position());
      const Vector3 l = transform()->InverseTransformPoint(rl->transform()->position());
      const Vector3 r = transform()->InverseTransformPoint(rr->transform()->position());
      wheelbase_ = f.z - l.z;
      rearAxleZ_ = l.z;
      halfTrack_ = std::fabs(r.x - l.x) * 0.5f;
    }
  }
  if (qm::Camera* cam = rearView.get()) {
    cam->rect = insetRect;
    cam->depth = 10;
    cam->gameObject()->SetActive(false);
  }
}

void ParkingAids::OnDisable() {
  StopTone();
  if (qm::Camera* cam = rearView.get()) cam->gameObject()->SetActive(false);
  insetShown_ = false;
}

float ParkingAids::Measure(float z, float dir) const {
  const qm::Transform* t = transform();
  const Vector3 ahead = t->forward() * dir;
  // From inside the body: a ray that started at the bumper would begin inside an obstacle the
  // bumper touches, and a ray sees nothing of a collider it starts in.
  constexpr float kInside = 0.4f;
  float best = kInf;
  for (float side : {-0.8f, 0.0f, 0.8f}) {
    const Vector3 from = t->TransformPoint({side * halfWidth, sensorHeight, z - dir * kInside});
    for (const qm::RaycastHit& hit : qm::Physics::RaycastAll(from, ahead, kRange + kInside + 0.5f)) {
      if (hit.transform && hit.transform->IsChildOf(t)) continue;  // the car's own body
      best = std::min(best, std::max(0.0f, hit.distance - kInside));
      break;  // nearest first
    }
  }
  return best;
}

void ParkingAids::StopTone() {
  if (toneOn_)
    if (qm::AudioSource* src = beepSource.get()) src->Stop();
  toneOn_ = false;
}

void ParkingAids::Sound(float d) {
  qm::AudioSource* src = beepSource.get();
  const float period = BeepPeriod(d);
  if (period < 0) {
    StopTone();
    beeping_ = false;
    return;
  }
  if (period == 0) {
    if (!toneOn_ && src && src->isActiveAndEnabled()) {
      src->clip = toneClip;
      src->loop = true;
      src->Play();
      toneOn_ = true;
    }
    beeping_ = false;
    return;
  }
  StopTone();
  // The first beep at once; then one every period, the period following the distance.
  sinceBeep_ = beeping_ ? sinceBeep_ + qm::Time::deltaTime() : period;
  beeping_ = true;
  if (sinceBeep_ + 1e-5f >= period) {
    sinceBeep_ = 0;
    if (src && src->isActiveAndEnabled()) src->PlayOneShot(beepClip);
  }
}

void ParkingAids::Update() {
  VehicleController2017* car = controller_.get();
  const float speed = car && car->rigid.get() ? car->rigid->velocity().magnitude() : 0.0f;
  if (sensorsOn && speed < kActiveBelow) {
    front_ = Measure(frontZ, 1.0f);
    rear_ = Measure(rearZ, -1.0f);
    Sound(std::min(front_, rear_));
  } else {
    front_ = rear_ = kInf;
    Sound(kInf);
  }

  // The inset: while the car rolls backwards or reverse is asked for at a crawl, and for a
  // moment after, so it does not flicker when the car stops between moves.
  bool reversing = false;
  if (car) reversing = car->reversing || (car->throttleInput < 0 && car->currentSpeed < 3.0f);
  reverseHold_ = reversing ? kReverseHold : std::max(0.0f, reverseHold_ - qm::Time::deltaTime());
  const bool show = rearViewOn && reverseHold_ > 0;
  if (show != insetShown_) {
    insetShown_ = show;
    if (qm::Camera* cam = rearView.get()) cam->gameObject()->SetActive(show);
  }
}

void ParkingAids::OnGUI() {
  const float W = static_cast<float>(qm::Screen::width()), H = static_cast<float>(qm::Screen::height());
  const float unit = H / 720.0f;
  if (sensorsOn && (front_ < kRange || rear_ < kRange)) {
    // Two bars of four segments above the speed readout, the front one on top; each lights
    // from the left as the obstacle closes in.
    qm::GuiStyle st;
    st.fontSize = static_cast<int>(18 * unit);
    st.alignment = qm::TextAnchor::MiddleRight;
    st.textColor = {1, 1, 1, 0.9f};
    const qm::Color shades[4] = {{0.3f, 0.85f, 0.35f, 1}, {0.95f, 0.85f, 0.2f, 1}, {1.0f, 0.55f, 0.1f, 1}, {0.95f, 0.15f, 0.1f, 1}};
    const float seg = 30 * unit, gap = 5 * unit, rowH = 18 * unit;
    const float x0 = W * 0.5f - 2 * seg - 1.5f * gap, y0 = H - 150 * unit;
    qm::Gui::Box(qm::Rect(x0 - 80 * unit, y0 - 6 * unit, 4 * seg + 3 * gap + 92 * unit, 2 * rowH + 18 * unit),
                 {0.05f, 0.06f, 0.08f, 0.7f}, 6 * unit);
    int row = 0;
    for (float d : {front_, rear_}) {
      const int lit = d < kRange ? std::clamp(static_cast<int>(std::ceil((kRange - d) / kRange * 4.0f)), 1, 4) : 0;
      const float y = y0 + row * (rowH + 6 * unit);
      qm::Gui::Label(qm::Rect(x0 - 76 * unit, y, 68 * unit, rowH), row == 0 ? "FRONT" : "REAR", st);
      for (int k = 0; k < 4; ++k)
        qm::Gui::Box(qm::Rect(x0 + k * (seg + gap), y, seg, rowH), k < lit ? shades[k] : qm::Color{0.35f, 0.35f, 0.38f, 0.6f},
                     3 * unit);
      ++row;
    }
  }
  const qm::Camera* cam = rearView.get();
  if (!insetShown_ || !cam || !cam->isActiveAndEnabled()) return;
  VehicleController2017* car = controller_.get();
  const qm::WheelCollider* fl = car ? wheelAt(*car, 0) : nullptr;
  const float steer = fl ? fl->steerAngle : 0.0f;
  const float x0 = cam->rect.x * W, x1 = (cam->rect.x + cam->rect.z) * W;
  const float y0 = cam->rect.y * H, y1 = (cam->rect.y + cam->rect.w) * H;
  qm::Gui::Frame(qm::Rect(x0 - 2, H - y1 - 2, x1 - x0 + 4, y1 - y0 + 4), {0.9f, 0.92f, 0.95f, 0.9f}, 2.0f);
  // The path is walked from the rear axle; the lines start at the bumper.
  const float overhang = std::max(0.0f, rearAxleZ_ - rearZ);
  for (int side : {-1, 1}) {
    for (float d = 0.25f; d <= guideLength + 1e-3f; d += 0.25f) {
      const float s = overhang + d;
      const Vector3 world = transform()->TransformPoint(GuidePoint(s, side, steer, wheelbase_, halfTrack_, rearAxleZ_) +
                                                        Vector3{0, 0.02f, 0});
      const Vector3 p = cam->WorldToScreenPoint(world);
      if (p.z <= cam->nearClipPlane || p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) continue;
      // Red within half a metre of the bumper, yellow to 1.5 m, green beyond.
      const qm::Color c = d <= 0.5f ? qm::Color{1, 0.2f, 0.15f, 1} : d <= 1.5f ? qm::Color{1, 0.85f, 0.2f, 1} : qm::Color{0.3f, 0.95f, 0.4f, 1};
      // Dots shrink with distance, so the pair reads as two lines on the road.
      const float r = std::clamp(40.0f / std::max(p.z, 0.5f), 2.0f, 7.0f) * unit;
      qm::Gui::Box(qm::Rect(p.x - r, H - p.y - r, 2 * r, 2 * r), c, r);
    }
  }
}

QM_REGISTER_COMPONENT(ParkingAids);

}  // namespace Quillmoor
