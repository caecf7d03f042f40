#pragma once
// The self-driving player of the city modes: while the game's driver switch is on
// (`--autopilot`, `autopilot on` in scripts), the player's car drives itself round the city on
// the lane graph, as a traffic car does (keeping to its lane, stopping at red lights, keeping
// its distance, choosing a way at every junction), through the player's own input component;
// switched off, the controls are the player's again. A TrafficMonitor watches the traffic
// around it meanwhile (`_monitor`), and every `_reportEvery` seconds both log a line: what the
// traffic did and how far the player got (metres, road blocks visited, junctions, turns).
//
// The car is found by the tag "Player" and the input component by type when the switch is
// first seen on (the car is created after the mode group wakes).

#include <set>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace Quillmoor {
class InputSystem;
}

namespace Gridwell {

class TrafficCar;
class TrafficMonitor;

class CityAutopilot final : public qm::Behaviour {
  QM_COMPONENT(CityAutopilot)

 public:
  float _cruiseSpeed = 11.0f;  // m/s on a straight
  bool _monitor = true;
  float _reportEvery = 30.0f;  // s; 0: no lines
  // The driver heads for a far lane of the city, and for the next once within
  // `_goalReached` metres of it or after `_goalTime` seconds: so it goes round the whole city
  // instead of circling one block.
  float _goalDistance = 400.0f;
  float _goalReached = 60.0f;
  float _goalTime = 240.0f;

  void Update() override;
  void OnDisable() override;

  bool driving() const;
  TrafficCar* driver() const;
  float metresDriven() const { return driven_; }
  int blocksVisited() const { return static_cast<int>(blocks_.size()); }
  TrafficMonitor* monitor() const;

  template <class V>
  void Reflect(V& v) {
    v.Field("_cruiseSpeed", _cruiseSpeed);
    v.Field("_monitor", _monitor);
    v.Field("_reportEvery", _reportEvery);
    v.Field("_goalDistance", _goalDistance);
    v.Field("_goalReached", _goalReached);
    v.Field("_goalTime", _goalTime);
  }

 private:
  void Take();
  void Release();
  void Report() const;
  // A new place to head for: the middle of a lane at least `_goalDistance` away.
  void NextGoal();

  qm::Ref<TrafficCar> driver_;
  qm::Ref<Quillmoor::InputSystem> input_;
  qm::Ref<TrafficMonitor> monitor_;
  int savedControlType_ = 0;
  qm::Vector3 last_;
  float driven_ = 0;
  float watched_ = 0;
  float nextReport_ = 0;
  float goalSince_ = 0;
  int goals_ = 0;
  std::set<std::uint64_t> blocks_;  // object ids of the road blocks the car drove in
};

}  // namespace Gridwell
