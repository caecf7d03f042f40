#pragma once
// Traffic lights: a post shows one signal and switches its stop volumes; an intersection
// controller cycles its posts through green, yellow and pedestrian phases on a one-second tick
// of game time (so a paused game holds the lights), alternating between the two crossing axes.
//
// Signal codes of a post: "1" red, "2" yellow, "3" green, "4" pedestrians cross. An
// intersection state is two digits: the north/south posts' signal, then the east/west posts'.

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/validation.h"

namespace Gridwell {

// The box of a stop volume without a physics collider: the traffic cars read it when the lanes
// are built, and switching it with its light costs the physics nothing (a city switches
// hundreds of them). A StopCollider may carry this or a BoxCollider.
class StopVolume final : public qm::Component {
  QM_COMPONENT(StopVolume)

 public:
  qm::Vector3 center;               // local
  qm::Vector3 size{1.0f, 1.0f, 1.0f};  // full size, local

  template <class V>
  void Reflect(V& v) {
    v.Field("center", center);
    v.Field("size", size);
  }
};

// The box of a stop volume object (a StopVolume or a BoxCollider on it); false when it has none.
bool StopVolumeBox(const qm::GameObject* volume, qm::Vector3& center, qm::Vector3& size);

class TrafficLight final : public qm::Component {
  QM_COMPONENT(TrafficLight)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("Green", Green);
    p.Require("Yellow", Yellow);
    p.Require("Red", Red);
    p.Require("Pedestrians", Pedestrians);
    p.Require("StopCollider", StopCollider);
    p.Require("StopPedestrianCollider", StopPedestrianCollider);
  }
  qm::Ref<qm::GameObject> Green, Yellow, Red, Pedestrians;
  // Active while cars must stop here (every signal but green); its BoxCollider trigger lies
  // across the lanes arriving at this post.
  qm::Ref<qm::GameObject> StopCollider;
  qm::Ref<qm::GameObject> StopPedestrianCollider;

  // Any code but the four shows no lamp and activates both stop volumes.
  void SetStatus(std::string code);
  // The code last shown ("" before the first).
  const std::string& status() const { return status_; }

  template <class V>
  void Reflect(V& v) {
    v.Field("Green", Green);
    v.Field("Yellow", Yellow);
    v.Field("Red", Red);
    v.Field("Pedestrians", Pedestrians);
    v.Field("StopCollider", StopCollider);
    v.Field("StopPedestrianCollider", StopPedestrianCollider);
    v.Method("SetStatus", &TrafficLight::SetStatus);
  }

 private:
  std::string status_;
};

// One intersection of four posts (any may be absent).
class TrafficLights2 final : public qm::Behaviour {
  QM_COMPONENT(TrafficLights2)

 public:
  qm::Ref<TrafficLight> trafficLight_N, trafficLight_S, trafficLight_E, trafficLight_W;
  float timer = 0;  // seconds in the current phase
  int phase = 0;    // 0 green, 1 yellow, 2 pedestrians
  int state = 13;

  void Start() override;
  // One second of the cycle (run by the repeating timer; public for tests and bindings).
  void Tick();
  void ApplyState(int s);

  template <class V>
  void Reflect(V& v) {
    v.Field("trafficLight_N", trafficLight_N);
    v.Field("trafficLight_S", trafficLight_S);
    v.Field("trafficLight_E", trafficLight_E);
    v.Field("trafficLight_W", trafficLight_W);
  }
};

struct TrafficLightState {
  int status = 13;
  qm::Ref<qm::GameObject> t13, t31, t12, t21, t11;
  qm::Ref<qm::GameObject> stop13, stop31;
  template <class V>
  void Reflect(V& v) {
    v.Field("status", status);
    v.Field("t13", t13);
    v.Field("t31", t31);
    v.Field("t12", t12);
    v.Field("t21", t21);
    v.Field("t11", t11);
    v.Field("stop13", stop13);
    v.Field("stop31", stop31);
  }
};

// The older intersection kind, switching whole lamp groups.
class TrafficLights final : public qm::Behaviour {
  QM_COMPONENT(TrafficLights)

 public:
  TrafficLightState tState;
  float timer = 0;
  int phase = 0;

  void Start() override;
  void Tick();
  void ApplyState(int s);

  template <class V>
  void Reflect(V& v) { v.Field("tState", tState); }
};

// Shows the set of lights that matches the driving side: 0 right-hand, 1 left-hand, 2 the
// Japanese left-hand set.
class TFShiftHand final : public qm::Component {
  QM_COMPONENT(TFShiftHand)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("rightHandObjects", rightHandObjects);
    p.Require("leftHandObjects", leftHandObjects);
    p.Require("leftHandObjectsJapan", leftHandObjectsJapan);
  }
  qm::Ref<qm::GameObject> rightHandObjects, leftHandObjects, leftHandObjectsJapan;
  void rightHand(int mode);

  template <class V>
  void Reflect(V& v) {
    v.Field("rightHandObjects", rightHandObjects);
    v.Field("leftHandObjects", leftHandObjects);
    v.Field("leftHandObjectsJapan", leftHandObjectsJapan);
    v.Method("rightHand", &TFShiftHand::rightHand);
  }
};

// The same over three intersection controllers (their objects are switched).
class TFShiftHand2 final : public qm::Component {
  QM_COMPONENT(TFShiftHand2)

 public:
  void Validate(qm::ContentProblems& p) const override {
    p.Require("rightHandObjects", rightHandObjects);
    p.Require("leftHandObjects", leftHandObjects);
    p.Require("leftHandObjectsJapan", leftHandObjectsJapan);
  }
  qm::Ref<TrafficLights2> rightHandObjects, leftHandObjects, leftHandObjectsJapan;
  void RightHand(int mode);

  template <class V>
  void Reflect(V& v) {
    v.Field("rightHandObjects", rightHandObjects);
    v.Field("leftHandObjects", leftHandObjects);
    v.Field("leftHandObjectsJapan", leftHandObjectsJapan);
    v.Method("RightHand", &TFShiftHand2::RightHand);
  }
};

}  // namespace Gridwell
