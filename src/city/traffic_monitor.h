#pragma once
// Watches the traffic of a scene and reports how it behaves: the long headless runs of the
// demo city and the tests read its figures. Every frame it checks each traffic car against the
// rules the traffic system promises: no car enters a stop volume while its light is red, none
// is placed nearer than 80 m to the player or in the player's sight, none falls below the
// road, none appears inside another, the count stays within the budget; and it measures the
// traffic's mean speed and the cars held still for more than 30 s. It logs a summary line every
// `reportEvery` seconds and when it is destroyed.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace Gridwell {

class TrafficSystem;
class TrafficLight;

struct TrafficReport {
  double seconds = 0;          // game time watched
  int carsSeen = 0;            // cars that existed at some point
  int maxCars = 0;             // most at once
  int budget = 0;
  int redEntries = 0;          // a car's front entered a stop volume while its light was red
  int nearSpawns = 0;          // placed nearer than 80 m to the player
  int visibleSpawns = 0;       // placed where the player could see it
  int falls = 0;               // a car below the road
  int overlaps = 0;            // a car appeared inside another
  int stuckOver30s = 0;        // cars that stood still more than 30 s at a stretch, not at a light
  double longestLightWait = 0; // s, longest a car stood at a light or in the queue behind one
  double meanSpeed = 0;        // m/s, over all cars and frames
  double cheapShare = 0;       // share of car-frames on the cheap model
  int yellowRuns = 0;          // cars that went through on yellow (too close to stop)
  double nearPlayerShare = 0;  // share of frames with a traffic car within kNearPlayer of the player
  static constexpr float kNearPlayer = 60.0f;  // m: a car the player sees on the street around it
  std::string Text() const;
};

class TrafficMonitor final : public qm::Component {
  QM_COMPONENT(TrafficMonitor)

 public:
  float reportEvery = 60.0f;  // s; 0: only at the end

  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  const TrafficReport& report() const { return report_; }

  template <class V>
  void Reflect(V& v) { v.Field("reportEvery", reportEvery); }

 private:
  struct CarState {
    std::vector<int> insideOf;     // volumes the front was in last frame
    float stillFor = 0;
    float waitedFor = 0;
    bool countedStuck = false;
    bool countedYellow = false;
    bool seen = false;
  };
  struct Volume {
    qm::Transform* t;
    qm::Vector3 centre, half;
    const TrafficLight* light;
    const qm::GameObject* object;
    qm::Vector3 position;  // world, taken once a frame: every car is tested against every volume
  };
  void Collect();

  qm::Ref<TrafficSystem> system_;
  std::vector<Volume> volumes_;
  std::unordered_map<std::uint32_t, CarState> cars_;
  std::vector<int> inside_;  // scratch: the volumes one car's front is in this frame
  double speedSum_ = 0;
  double carFrames_ = 0;
  double cheapFrames_ = 0;
  double frames_ = 0;
  double nearPlayerFrames_ = 0;
  double nextReport_ = 0;
  TrafficReport report_;
};

}  // namespace Gridwell
