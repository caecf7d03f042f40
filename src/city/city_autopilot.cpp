/*
 * Update polls the autopilot switch. While it is on, Take puts a TrafficCar on the player's car
 * and connects it to the player's InputSystem, and each frame then adds up the distance, notes the
 * road piece and moves the goal on when due. Switching off or disabling runs Release, which
 * removes that driver and hands the controls back. The totals are not reset there, so they run on
 * across several drives.
 */
#include "city/city_autopilot.h"

#include <cstdio>
#include <vector>

#include "city/traffic_car.h"
#include "city/traffic_monitor.h"
#include "city/waypoints_container.h"
#include "game/game_state.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "vehicle/driving_input.h"
#include "vehicle/vehicle_controller.h"

namespace Gridwell {

namespace {
// The road piece (a direct child of "City-Maker") that holds a lane.
const qm::Transform* PieceOf(const qm::Transform* t) {
  for (; t && t->parent(); t = t->parent())
    if (t->parent()->gameObject()->name() == "City-Maker") return t;
  return nullptr;
}
}  // namespace

bool CityAutopilot::driving() const { return driver_.get() != nullptr; }
TrafficCar* CityAutopilot::driver() const { return driver_.get(); }
TrafficMonitor* CityAutopilot::monitor() const { return monitor_.get(); }

void CityAutopilot::Update() {
  const bool on = Quillmoor::Core::AutopilotSwitch::On();
  if (!on) {
    Release();
    return;
  }
  // Take gives up quietly when the player or the input component isn't there yet, so it is tried
  // again each frame until it succeeds.
  if (!driver_) Take();
  TrafficCar* car = driver_.get();
  if (!car) return;
  const qm::Vector3 p = car->position();
  driven_ += (p - last_).magnitude();
  last_ = p;
  // The set holds each piece's id once, so driving through the same piece again doesn't raise
  // blocksVisited().
  if (const GridwellWaypointsContainer* way = car->atualWayScript.get())
    if (const qm::Transform* piece = PieceOf(way->transform())) blocks_.insert(piece->gameObject()->instanceId());
  watched_ += qm::Time::deltaTime();
  const qm::Vector3 flat{p.x - car->goal.x, 0.0f, p.z - car->goal.z};
  if (flat.magnitude() < _goalReached || watched_ - goalSince_ > _goalTime) NextGoal();
  if (_reportEvery > 0.0f && watched_ >= nextReport_) {
    // nextReport_ starts at 0, so the first frame already gets here; the 0.5 s test below swallows
    // that empty report, and with the default 30 s the first line comes at about 30 s.
    nextReport_ += _reportEvery;
    if (watched_ > 0.5f) Report();
  }
}

void CityAutopilot::Take() {
  qm::GameObject* player = qm::GameObject::FindWithTag("Player");
  if (!player || !player->GetComponent<Quillmoor::VehicleController2017>()) return;
  Quillmoor::InputSystem* input = qm::World::Current().FindObjectOfType<Quillmoor::InputSystem>();
  if (!input) return;
  TrafficCar* car = player->GetComponent<TrafficCar>();
  // Leaving before input_ is set means Release has nothing to undo for a driver that was not added
  // here.
  if (car) return;  // a car that drives itself already
  input_ = input;
  // The on-screen mode hands the fields on as they are; the keyboard mode would overwrite them.
  savedControlType_ = static_cast<int>(input->controllType);
  input->controllType = Quillmoor::InputSystem::InputType::Mobile;
  car = player->AddComponent<TrafficCar>();
  car->cruiseSpeed = _cruiseSpeed;
  car->alwaysPhysics = true;
  car->driveInput = input;
  // Must be set before NextGoal below, which returns at once without a driver.
  driver_ = car;
  // Without this, the next Update would count the jump from the old stored position as metres
  // driven.
  last_ = player->transform()->position();
  car->headForGoal = true;
  NextGoal();
  if (_monitor && !monitor_) monitor_ = gameObject()->AddComponent<TrafficMonitor>();
  if (TrafficMonitor* m = monitor_.get()) m->reportEvery = _reportEvery;
  qm::Log::Info("city autopilot: driving the player's car round the city");
}

void CityAutopilot::NextGoal() {
  TrafficCar* car = driver_.get();
  if (!car) return;
  goalSince_ = watched_;
  ++goals_;
  const qm::Vector3 at = car->position();
  std::vector<qm::Vector3> far;
  for (const GridwellWaypointsContainer* way : qm::World::Current().FindObjectsOfType<GridwellWaypointsContainer>()) {
    if (way->count() < 2 || !PieceOf(way->transform())) continue;
    const qm::Vector3 mid = way->AvanceNode(0, 0, way->Length(0) * 0.5f);
    if (qm::Vector3::Distance(mid, at) >= _goalDistance) far.push_back(mid);
  }
  if (far.empty()) {
    car->goal = at;
    return;
  }
  car->goal = far[static_cast<std::size_t>(qm::Random::Range(0, static_cast<int>(far.size())))];
}

void CityAutopilot::Release() {
  TrafficCar* car = driver_.get();
  // input_ is tested too, so the controls are still given back when the driver has already gone.
  // With neither set, the call each frame while switched off ends here.
  if (!car && !input_) return;
  if (car) qm::Destroy(car);
  driver_ = nullptr;
  if (Quillmoor::InputSystem* in = input_.get()) {
    // Otherwise the driver's last throttle, steering and handbrake could linger in the fields
    // after the hand-over.
    in->motorInput = 0.0f;
    in->steerInput = 0.0f;
    in->handBrake = false;
    in->controllType = static_cast<Quillmoor::InputSystem::InputType>(savedControlType_);
  }
  input_ = nullptr;
}

void CityAutopilot::OnDisable() { Release(); }

void CityAutopilot::Report() const {
  const TrafficCar* car = driver_.get();
  if (!car) return;
  char line[240];
  const qm::Vector3 p = car->position();
  std::snprintf(line, sizeof line,
                "city autopilot after %.1f s: the player drove %.0f m through %d road pieces, %d junctions, %d turns; "
                "now at (%.0f, %.0f), %.1f m/s, held by %d, goal %d",
                static_cast<double>(watched_), static_cast<double>(driven_), blocksVisited(), car->junctionsPassed(),
                car->turnsTaken(), static_cast<double>(p.x), static_cast<double>(p.z), static_cast<double>(car->speed()),
                static_cast<int>(car->holdReason()), goals_);
  qm::Log::Info(line);
}

QM_REGISTER_COMPONENT(CityAutopilot);

}  // namespace Gridwell
