/*
 * Runs the signal cycle of an intersection and switches scene objects to match. Each controller's
 * Start picks which axis has green first and starts a one-second repeating Tick, which counts the
 * timer up and moves phase and state on together. ApplyState then turns the two-digit state into
 * active objects, either through SetStatus on up to four posts or by switching whole lamp groups.
 * The driving-side selectors work apart from the cycle and just choose which set is active.
 */
#include "city/traffic_lights.h"

#include "platform/core/gameobject.h"
#include "platform/core/random.h"
#include "platform/core/registration.h"
#include "platform/physics/physics.h"

namespace Gridwell {

namespace {
void Show(const qm::Ref<qm::GameObject>& obj, bool on) {
  if (qm::GameObject* go = obj.get()) go->SetActive(on);
}
// 13 with probability 3/7, else 31.
int RandomStartState() { return qm::Random::Range(1, 8) < 4 ? 13 : 31; }
// Whole seconds from 0 to 3: neighbouring intersections run out of step.
float RandomFirstTick() { return static_cast<float>(qm::Random::Range(0, 4)); }
}  // namespace

// The box is in the volume's local space. A StopVolume wins over a BoxCollider when both are
// present, and on false center and size keep the caller's values.
bool StopVolumeBox(const qm::GameObject* volume, qm::Vector3& center, qm::Vector3& size) {
  if (!volume) return false;
  if (const StopVolume* v = volume->GetComponent<StopVolume>()) {
    center = v->center;
    size = v->size;
    return true;
  }
  if (const qm::BoxCollider* b = volume->GetComponent<qm::BoxCollider>()) {
    center = b->center();
    size = b->size();
    return true;
  }
  return false;
}

void TrafficLight::SetStatus(std::string code) {
  Show(Red, code == "1");
  Show(Yellow, code == "2");
  Show(Green, code == "3");
  Show(Pedestrians, code == "4");
  Show(StopCollider, code != "3");
  Show(StopPedestrianCollider, code != "4");
  // Moved last, because the comparisons above still read code.
  status_ = std::move(code);
}

// ---- TrafficLights2 -------------------------------------------------------------------------
void TrafficLights2::Start() {
  timer = 0;
  phase = 0;
  state = RandomStartState();
  ApplyState(state);
  InvokeRepeating("Tick", [this] { Tick(); }, RandomFirstTick(), 1.0f);
}

void TrafficLights2::ApplyState(int s) {
  const std::string text = std::to_string(s);
  const std::string ns = text.substr(0, 1);
  const std::string ew = text.size() > 1 ? text.substr(1, 1) : std::string();
  if (TrafficLight* l = trafficLight_N.get()) l->SetStatus(ns);
  if (TrafficLight* l = trafficLight_S.get()) l->SetStatus(ns);
  if (TrafficLight* l = trafficLight_E.get()) l->SetStatus(ew);
  if (TrafficLight* l = trafficLight_W.get()) l->SetStatus(ew);
}

void TrafficLights2::Tick() {
  timer += 1;
  switch (phase) {
    case 0:
      // The strict comparison makes green last 17 ticks, while yellow and pedestrians take 5 and
      // 7, so each axis's turn is 29 seconds.
      if (timer > 16) {
        timer = 0;
        phase = 1;
        if (state == 13) state = 12;
        else if (state == 31) state = 21;
        ApplyState(state);
      }
      break;
    case 1:
      if (timer >= 5) {
        timer = 0;
        phase = 2;
        if (state == 12) state = 41;
        else if (state == 21) state = 14;
        // Only the posts get 44. The state field must keep 41 or 14, since the next phase change
        // maps just those: 13, 12, 41 (shown as 44), 31, 21, 14 (shown as 44), 13.
        ApplyState(44);  // pedestrians cross on both axes; the stored state says who goes next
      }
      break;
    default:
      if (timer >= 7) {
        timer = 0;
        phase = 0;
        if (state == 14) state = 13;
        else if (state == 41) state = 31;
        ApplyState(state);
      }
      break;
  }
}

// ---- TrafficLights --------------------------------------------------------------------------
void TrafficLights::Start() {
  timer = 0;
  phase = 0;
  tState.status = RandomStartState();
  ApplyState(tState.status);
  InvokeRepeating("Tick", [this] { Tick(); }, RandomFirstTick(), 1.0f);
}

void TrafficLights::ApplyState(int s) {
  tState.status = s;
  Show(tState.t12, s == 12);
  Show(tState.t21, s == 21);
  Show(tState.t13, s == 13);
  Show(tState.t31, s == 31);
  // The stored state stays 14 or 41 during the pedestrian phase, so both must light this shared
  // group.
  Show(tState.t11, s == 11 || s == 14 || s == 41);
  // Each stop group opens for one green state only, so in yellow and pedestrian states both are
  // active.
  Show(tState.stop13, s != 31);
  Show(tState.stop31, s != 13);
}

void TrafficLights::Tick() {
  timer += 1;
  int s = tState.status;
  if (phase == 0 && timer > 15) {
    timer = 0;
    phase = 1;
    s = s == 13 ? 12 : (s == 31 ? 21 : s);
  } else if (phase == 1 && timer >= 3) {
    timer = 0;
    phase = 2;
    s = s == 12 ? 41 : (s == 21 ? 14 : s);
  } else if (phase == 2 && timer >= 7) {
    timer = 0;
    phase = 0;
    s = s == 14 ? 13 : (s == 41 ? 31 : s);
  } else {
    // No phase ended on this tick, so the objects are left as they are.
    return;
  }
  ApplyState(s);
}

// ---- Driving-side selectors -----------------------------------------------------------------
void TFShiftHand::rightHand(int mode) {
  Show(rightHandObjects, mode == 0);
  Show(leftHandObjects, mode == 1);
  Show(leftHandObjectsJapan, mode == 2);
}

// A mode outside 0 to 2 hides all three sets.
void TFShiftHand2::RightHand(int mode) {
  auto show = [](const qm::Ref<TrafficLights2>& c, bool on) {
    if (TrafficLights2* t = c.get()) t->gameObject()->SetActive(on);
  };
  show(rightHandObjects, mode == 0);
  show(leftHandObjects, mode == 1);
  show(leftHandObjectsJapan, mode == 2);
}

QM_REGISTER_COMPONENT(StopVolume);
QM_REGISTER_COMPONENT(TrafficLight);
QM_REGISTER_COMPONENT(TrafficLights2);
QM_REGISTER_COMPONENT(TrafficLights);
QM_REGISTER_COMPONENT(TFShiftHand);
QM_REGISTER_COMPONENT(TFShiftHand2);

}  // namespace Gridwell
