#include "vehicle/walking.h"

#include "vehicle/parking_aids.h"

#include <algorithm>
#include <cmath>

#include "game/keys.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/scene/resources.h"
#include "ui/game_ui.h"
#include "vehicle/character_controls.h"
#include "vehicle/driving_input.h"
#include "vehicle/replay_session.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor {

QM_REGISTER_COMPONENT(WalkingSwitch);
QM_REGISTER_COMPONENT(WalkCycle);
QM_REGISTER_COMPONENT(WalkingCamera);

namespace {

constexpr float kDoorGap = 0.45f;   // metres between the car's side and the figure's capsule
constexpr float kGroundSearch = 4.0f;  // metres below the car's roof line searched for ground
constexpr float kFigureRadius = 0.35f;
constexpr float kFigureHeight = 1.8f;
constexpr float kFallLimit = 20.0f;  // metres below the car: the figure has left the world

qm::Quaternion Yaw(const qm::Transform& t) { return qm::Quaternion::Euler(0, t.eulerAngles().y, 0); }

// Whether the collider belongs to `root` (its object or one below it).
bool Under(const qm::Collider* c, const qm::GameObject* root) {
  return root && c && c->transform()->IsChildOf(root->transform());
}

// The body footprint of a car: half its size across (x) and along (z) in its own frame, from
// the solid boxes of the car and its parts.
qm::Vector2 Footprint(const qm::GameObject& car) {
  qm::Vector2 half;
  const qm::Transform* frame = car.transform();
  for (const qm::BoxCollider* box : car.GetComponentsInChildren<qm::BoxCollider>()) {
    if (box->isTrigger()) continue;
    const qm::Transform* t = box->transform();
    for (int i = 0; i < 8; ++i) {
      const qm::Vector3 corner{(i & 1 ? 0.5f : -0.5f) * box->size().x, (i & 2 ? 0.5f : -0.5f) * box->size().y,
                               (i & 4 ? 0.5f : -0.5f) * box->size().z};
      const qm::Vector3 local = frame->InverseTransformPoint(t->TransformPoint(box->center() + corner));
      half.x = std::max(half.x, std::fabs(local.x));
      half.y = std::max(half.y, std::fabs(local.z));
    }
  }
  if (half.x <= 0 || half.y <= 0) return {0.9f, 2.3f};  // a car without boxes: a small car's size
  return half;
}

qm::Transform* FindDeep(qm::Transform* root, std::string_view name) {
  if (!root) return nullptr;
  for (int i = 0; i < root->childCount(); ++i) {
    qm::Transform* c = root->GetChild(i);
    if (c->gameObject()->name() == name) return c;
    if (qm::Transform* found = FindDeep(c, name)) return found;
  }
  return nullptr;
}

}  // namespace

bool FindStandingSpot(const qm::Transform& car, qm::Vector2 halfFootprint, float radius, float height,
                      const qm::GameObject* ignore, qm::Vector3& spot) {
  const float side = halfFootprint.x + kDoorGap + radius;
  const float end = halfFootprint.y + kDoorGap + radius;
  const float further = 2.0f * radius + kDoorGap;
  // Car-frame offsets: the doors first (a little ahead of the middle, where the seats are), then
  // the ends, then the same a step further out.
  const qm::Vector3 offsets[] = {
      {-side, 0, 0.3f}, {side, 0, 0.3f}, {0, 0, -end}, {0, 0, end},
      {-side - further, 0, 0.3f}, {side + further, 0, 0.3f}, {0, 0, -end - further}, {0, 0, end + further},
      {-side, 0, -end}, {side, 0, -end}, {-side, 0, end}, {side, 0, end},
  };
  const qm::Quaternion yaw = Yaw(car);
  const qm::Vector3 origin = car.position();
  const float top = origin.y + height;  // searched downwards from about the car's roof
  for (const qm::Vector3& offset : offsets) {
    const qm::Vector3 at = origin + yaw * offset;
    // The ground: the nearest solid surface below that is not the car.
    bool found = false;
    float groundY = 0;
    for (const qm::RaycastHit& hit :
         qm::Physics::RaycastAll({at.x, top, at.z}, qm::Vector3::down(), height + kGroundSearch)) {
      if (Under(hit.collider, ignore)) continue;
      found = true;
      groundY = hit.point.y;
      break;
    }
    if (!found) continue;
    // The figure's volume must be clear: spheres from just above the ground to its head.
    bool clear = true;
    const float lowest = groundY + radius + 0.12f;  // kerbs and small steps are walked over
    const float highest = groundY + height - radius;
    for (float y = lowest; clear && y <= highest + 1e-3f; y += radius) {
      for (const qm::Collider* c : qm::Physics::OverlapSphere({at.x, y, at.z}, radius, qm::Physics::AllLayers, false))
        if (!Under(c, ignore)) {
          clear = false;
          break;
        }
    }
    if (!clear) continue;
    // And reachable from the car: nothing between the car's middle and the spot at waist height
    // (a spot a step further out may lie behind a wall that hems the car in).
    const qm::Vector3 waist{origin.x, groundY + 1.0f, origin.z};
    const qm::Vector3 across{at.x - origin.x, 0, at.z - origin.z};
    const float reach = across.magnitude() + radius;
    for (const qm::RaycastHit& hit : qm::Physics::RaycastAll(waist, across.normalized(), reach))
      if (!Under(hit.collider, ignore)) {
        clear = false;
        break;
      }
    if (!clear) continue;
    spot = {at.x, groundY, at.z};
    return true;
  }
  return false;
}

// ---- WalkingSwitch ------------------------------------------------------------------------------

void WalkingSwitch::Start() {
  if (qm::GameObject* w = _walker.get()) w->SetActive(false);
  if (qm::GameObject* t = _touchControls.get()) t->SetActive(false);
  DressWalker();
  ShowButtons();
  Game::GameUIEvents::OnLeaveButtonClicked.Add(this, &WalkingSwitch::OnLeavePopupOpened);
  Game::GameUIEvents::OnCancelLeaveButtonClicked.Add(this, &WalkingSwitch::OnLeavePopupClosed);
}

void WalkingSwitch::OnDestroy() {
  Game::GameUIEvents::OnLeaveButtonClicked.Remove(this, &WalkingSwitch::OnLeavePopupOpened);
  Game::GameUIEvents::OnCancelLeaveButtonClicked.Remove(this, &WalkingSwitch::OnLeavePopupClosed);
  if (onFoot_) qm::Input::SetCursorLocked(false);
}

bool WalkingSwitch::FindCar() {
  if (!car_) {
    // The player's car by its tag: traffic cars drive with the same controller.
    if (qm::GameObject* player = qm::GameObject::FindWithTag("Player"))
      if ((car_ = player->GetComponent<VehicleController2017>())) footprint_ = Footprint(*player);
  }
  if (!input_) {
    input_ = qm::FindObjectOfType<InputSystem>();
    if (InputSystem* in = input_.get()) drivingControls_ = in->GetComponent<qm::Canvas>();
  }
  return car_ && input_;
}

void WalkingSwitch::DressWalker() {
  qm::GameObject* walker = _walker.get();
  if (dressed_ || !walker) return;
  dressed_ = true;
  std::vector<qm::GameObject*> figures = qm::Resources::LoadAll(_figuresFolder);
  if (figures.empty()) {
    qm::Log::Warning("WalkingSwitch: no driver figures in '" + _figuresFolder + "'");
    return;
  }
  int index = Keys::Get(Keys::kCharacterIndex);
  if (index < 0 || index >= static_cast<int>(figures.size())) index = 0;
  const qm::GameObject* chosen = figures[static_cast<std::size_t>(index)];
  qm::GameObject* figure = qm::Instantiate(chosen, walker->transform());
  figure->transform()->SetLocalPosition({});
  figure->transform()->SetLocalRotation(qm::Quaternion::identity());
  figure->SetName(chosen->name());  // the garage's name of the driver ("Mechanic")
}

bool WalkingSwitch::nearCar() const {
  const VehicleController2017* car = car_.get();
  const qm::GameObject* walker = _walker.get();
  if (!car || !walker) return false;
  // Distance from the car's footprint, in the car's yaw frame.
  const qm::Vector3 d = qm::Quaternion::Inverse(Yaw(*car->transform())) *
                        (walker->transform()->position() - car->transform()->position());
  const float dx = std::max(0.0f, std::fabs(d.x) - footprint_.x);
  const float dz = std::max(0.0f, std::fabs(d.z) - footprint_.y);
  return std::hypot(dx, dz) <= _enterDistance;
}

void WalkingSwitch::ShowButtons() {
  const bool haveCar = car_.get() != nullptr;
  if (qm::GameObject* b = _exitButton.get()) {
    const bool show = haveCar && !onFoot_ && !leaving_;
    if (b->activeSelf() != show) b->SetActive(show);
  }
  if (qm::GameObject* b = _enterButton.get()) {
    const bool show = onFoot_ && nearCar();
    if (b->activeSelf() != show) b->SetActive(show);
  }
}

void WalkingSwitch::HoldCar(bool hold) {
  if (InputSystem* in = input_.get()) {
    // Released inputs, so the car does not drive off on a pedal held when the driver left.
    in->motorInput = 0;
    in->steerInput = 0;
    in->handBrake = false;
    in->held = hold;
  }
  if (VehicleController2017* car = car_.get()) {
    car->throttleInput = 0;
    car->steerInput = 0;
    car->handBrake = hold;
    // Nobody in the car: its parking aids fall silent and the rear view goes.
    if (ParkingAids* aids = car->GetComponent<ParkingAids>()) aids->SetEnabled(!hold);
  }
}

void WalkingSwitch::GetOut() {
  if (InputSystem* in = input_.get()) in->RequestGetOut();
}

void WalkingSwitch::Leave() {
  if (onFoot_ || leaving_ || leavePopupOpen_ || !FindCar() || !_walker) return;
  leaving_ = true;
  HoldCar(true);
  ShowButtons();
  StartRoutine("LeaveWhenStopped", LeaveWhenStopped());
}

qm::Routine WalkingSwitch::LeaveWhenStopped() {
  const float until = qm::Time::time() + _stopTimeout;
  co_await qm::Wait::Until([this, until] {
    const VehicleController2017* car = car_.get();
    const qm::Rigidbody* body = car ? car->GetComponent<qm::Rigidbody>() : nullptr;
    const bool stopped = !body || body->velocity().magnitude() <= _stopSpeed || qm::Time::time() >= until;
    return stopped && !leavePopupOpen_;
  });
  StepOut();
}

void WalkingSwitch::StepOut() {
  leaving_ = false;
  VehicleController2017* car = car_.get();
  qm::GameObject* walker = _walker.get();
  if (!car || !walker) {
    HoldCar(false);
    ShowButtons();
    return;
  }
  qm::Vector3 spot;
  if (!FindStandingSpot(*car->transform(), footprint_, kFigureRadius, kFigureHeight, car->gameObject(), spot)) {
    // Wedged in on every side: the driver stays in.
    qm::Log::Info("WalkingSwitch: no room beside the car to get out");
    HoldCar(false);
    ShowButtons();
    return;
  }
  walker->transform()->SetPositionAndRotation(spot, Yaw(*car->transform()));
  if (auto* control = walker->GetComponent<CharacterControl>()) {
    control->_pitch = 0;
    if (qm::Transform* cam = walker->transform()->Find("Camera")) cam->SetLocalRotation(qm::Quaternion::identity());
  }
  // The car's cameras give way to the figure's.
  carCameras_.clear();
  for (qm::Camera* c : std::vector<qm::Camera*>(qm::Camera::allCameras())) carCameras_.emplace_back(c);
  for (auto& c : carCameras_)
    if (qm::Camera* cam = c.get()) cam->SetEnabled(false);
  if (qm::Canvas* canvas = drivingControls_.get()) canvas->SetEnabled(false);
  walker->SetActive(true);
  if (qm::GameObject* t = _touchControls.get()) t->SetActive(true);
  // (Not while a recording plays: the figure looks round from the tape, the mouse is the viewer's.)
  if (!Replay::Current().playing()) qm::Input::SetCursorLocked(true);
  onFoot_ = true;
  ShowButtons();
}

void WalkingSwitch::GetIn() {
  if (InputSystem* in = input_.get()) in->RequestGetOut();
  else Enter();
}

void WalkingSwitch::Enter() {
  if (onFoot_ && !leavePopupOpen_ && nearCar()) Board();
}

void WalkingSwitch::Board() {
  onFoot_ = false;
  if (qm::GameObject* w = _walker.get()) w->SetActive(false);
  if (qm::GameObject* t = _touchControls.get()) t->SetActive(false);
  for (auto& c : carCameras_)
    if (qm::Camera* cam = c.get()) cam->SetEnabled(true);
  carCameras_.clear();
  if (qm::Canvas* canvas = drivingControls_.get()) canvas->SetEnabled(true);
  qm::Input::SetCursorLocked(false);
  HoldCar(false);
  ShowButtons();
}

void WalkingSwitch::LateUpdate() {
  // The press is the input component's, this frame's (after its Update): the key and the
  // buttons alike, recorded, and a recording's own while one plays.
  const InputSystem* in = input_.get();
  if (!in || !in->getOutPressed()) return;
  if (onFoot_) Enter();
  else Leave();
}

void WalkingSwitch::Update() {
  FindCar();
  if (onFoot_) {
    // A figure that has fallen out of the world could never get back in: it stands beside the
    // car again.
    if (const VehicleController2017* car = car_.get())
      if (qm::GameObject* walker = _walker.get();
          walker && walker->transform()->position().y < car->transform()->position().y - kFallLimit) {
        qm::Vector3 spot;
        if (FindStandingSpot(*car->transform(), footprint_, kFigureRadius, kFigureHeight, car->gameObject(), spot))
          walker->transform()->SetPosition(spot);
        else
          Board();  // no room beside the car: back in rather than lost
      }
    if (!onFoot_) return;
    if (qm::Input::GetKeyDown(qm::KeyCode::Escape)) qm::Input::SetCursorLocked(!qm::Input::cursorLocked());
    // Only the figure's camera draws on foot: one the car's camera button switched on
    // meanwhile is switched off again, and comes back when the driver gets in.
    const qm::GameObject* walker = _walker.get();
    auto other = [walker](const qm::Camera* c) { return !walker || !c->transform()->IsChildOf(walker->transform()); };
    const auto& drawing = qm::Camera::allCameras();
    if (std::any_of(drawing.begin(), drawing.end(), other)) {
      const std::vector<qm::Camera*> copy = drawing;  // switching one off edits the list
      for (qm::Camera* c : copy)
        if (other(c)) {
          c->SetEnabled(false);
          carCameras_.emplace_back(c);
        }
    }
  }
  ShowButtons();
}

// ---- WalkCycle ----------------------------------------------------------------------------------

void WalkCycle::Collect() {
  collected_ = true;
  limbs_.clear();
  struct Part { const char* name; float sign; float share; };
  // Each leg swings with the opposite arm.
  for (const Part& p : {Part{"LegL", 1, 1}, Part{"LegR", -1, 1}, Part{"ArmL", -1, 0.8f}, Part{"ArmR", 1, 0.8f}})
    if (qm::Transform* t = FindDeep(transform(), p.name)) limbs_.push_back({t, t->localRotation(), p.sign, p.share});
  // The figure's root (the parent of its legs) bobs.
  if (qm::Transform* leg = FindDeep(transform(), "LegL"); leg && leg->parent() != transform()) {
    body_ = leg->parent();
    bodyRest_ = body_->localPosition();
  }
}

void WalkCycle::Update() {
  if (!collected_) Collect();
  const qm::Vector3 now = transform()->position();
  const float dt = qm::Time::deltaTime();
  float speed = 0;
  if (hasLast_ && dt > 0) speed = std::hypot(now.x - last_.x, now.z - last_.z) / dt;
  last_ = now;
  hasLast_ = true;

  // The swing grows and fades smoothly as the figure starts and stops.
  const float target = std::min(1.0f, speed / std::max(0.1f, _fullSpeed));
  amount_ += (target - amount_) * std::min(1.0f, dt * 8.0f);
  phase_ = std::fmod(phase_ + speed * dt * 2.0f * qm::Mathf::PI / std::max(0.1f, _stride), 2.0f * qm::Mathf::PI);
  const float s = std::sin(phase_);
  const float swing = s * _swing * amount_;
  for (const Limb& limb : limbs_)
    if (qm::Transform* t = limb.transform.get())
      t->SetLocalRotation(limb.rest * qm::Quaternion::Euler(-swing * limb.sign * limb.share, 0, 0));
  if (qm::Transform* body = body_.get())
    body->SetLocalPosition(bodyRest_ + qm::Vector3{0, std::fabs(s) * _bob * amount_, 0});
}

// ---- WalkingCamera ------------------------------------------------------------------------------

void WalkingCamera::Awake() { rest_ = transform()->localPosition(); }

void WalkingCamera::LateUpdate() {
  qm::Transform* self = transform();
  const qm::Transform* pivot = self->parent();
  if (!pivot) return;
  const qm::Vector3 from = pivot->position();
  const qm::Vector3 boom = pivot->TransformPoint(rest_) - from;
  const float length = boom.magnitude();
  if (length < 1e-4f) return;
  const qm::Vector3 dir = boom / length;
  float reach = length;
  const qm::GameObject* figure = _figure.get();
  for (const qm::RaycastHit& hit : qm::Physics::RaycastAll(from, dir, length + _clearance)) {
    if (figure && hit.transform && hit.transform->IsChildOf(figure->transform())) continue;
    reach = std::clamp(hit.distance - _clearance, std::min(_minDistance, length), length);
    break;
  }
  self->SetLocalPosition(rest_ * (reach / length));
  const bool hide = reach < _hideWithin;
  if (hide != figureHidden_) ShowFigure(!hide);
}

void WalkingCamera::ShowFigure(bool show) {
  figureHidden_ = !show;
  if (qm::GameObject* figure = _figure.get())
    for (qm::MeshRenderer* r : figure->GetComponentsInChildren<qm::MeshRenderer>(true)) r->SetEnabled(show);
}

}  // namespace Quillmoor
