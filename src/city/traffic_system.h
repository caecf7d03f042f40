#pragma once
// The traffic system: fills the city's lanes with traffic cars around the player. It derives
// spawn points from the lane graph once, then every 5 seconds places cars at spawn points
// within `around` of the player but at least 80 m away and out of the player's sight, up to the
// car budget; cars far from the player remove themselves. It also applies the driving side to
// the road markings, the traffic lights and the lanes, and keeps the per-frame table of where
// every traffic car is, which the cars use to keep their distance.

#include <cstdint>
#include <vector>

#include "city/waypoints_container.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/validation.h"

namespace Gridwell {

class TrafficCar;
class DayNight;

// One spawn point: the middle of a lane segment longer than 20 m.
struct WpDataSpawn {
  qm::Vector3 position;
  qm::Quaternion rotation;
  float locateZ = 0;  // metres along the lane from `node`
  int side = 0;
  int node = 0;       // the lane point the segment starts at
  qm::Ref<GridwellWaypointsContainer> wayScript;
};

// What a car needs to know about another road user near it.
struct TrafficAgent {
  qm::Vector3 position;
  qm::Vector3 forward;  // unit, flat
  float speed = 0;      // m/s along forward
  TrafficCar* car = nullptr;  // null for the player
};

class TrafficSystem final : public qm::Behaviour {
  QM_COMPONENT(TrafficSystem)

 public:
  // The player's car is looked up by tag when empty.
  void Validate(qm::ContentProblems& p) const override;
  // The player's car. When empty at start, the object tagged "Player" is used (also looked up
  // again before each spawn pass while none is found, since the car may be created later).
  qm::Ref<qm::Transform> player;
  int trafficLightHand = 0;  // 0 right-hand, 1 left-hand, 2 left-hand Japanese
  std::vector<qm::Ref<TrafficCar>> IaCars;  // templates
  int nVehicles = 0;
  int maxVehiclesWithPlayer = 60;
  float around = 250;  // spawn radius and the cars' self-destruct distance, m
  bool _generating = false;

  static constexpr float kMinSpawnDistance = 80.0f;
  static constexpr float kMinSpawnSegment = 20.0f;
  static constexpr float kSpawnInterval = 5.0f;

  void Start() override;
  void OnDestroy() override;

  void LoadCars(int hand);
  void LoadCars2();
  void DeffineDirection(int hand);
  void UpdateAllWayPoints();
  void GetWpData();

  const std::vector<WpDataSpawn>& spawnPoints() const { return _spawnPoints; }
  const WpData& laneTable() const { return _laneTable; }
  qm::Transform* spawnAnchor() const { return _spawnAnchor.get(); }
  // Whether the player at p would see a car placed at q (two sight lines, 4 m and 1 m up).
  static bool PlayerCanSee(qm::Vector3 p, qm::Vector3 q);

  // Where each car of the last spawn passes was placed, and where the player was then (read and
  // cleared by whoever checks the placements).
  struct Placement {
    qm::Vector3 car, player;
    TrafficCar* instance;
  };
  std::vector<Placement>& placements() { return placements_; }

  // ---- Live traffic (used by the cars) ----
  void Register(TrafficCar* car);
  void Unregister(TrafficCar* car);
  const std::vector<TrafficCar*>& cars() const { return cars_; }
  // A rectangle on the ground, bounds included.
  struct FlatRect {
    float minX, maxX, minZ, maxZ;
    bool Contains(qm::Vector3 p) const { return p.x >= minX && p.x <= maxX && p.z >= minZ && p.z <= maxZ; }
  };
  // Road users within `radius` of `p` (this frame's positions, the player included), and
  // inside `within` when given, in the same order either way.
  void Near(qm::Vector3 p, float radius, std::vector<const TrafficAgent*>& out, const FlatRect* within = nullptr);
  // Whether the scene is at night (street and car lamps lit), from its DayNight.
  bool IsNight() const;

  template <class V>
  void Reflect(V& v) {
    v.Field("player", player);
    v.Field("trafficLightHand", trafficLightHand);
    v.Field("IaCars", IaCars);
    v.Field("nVehicles", nVehicles);
    v.Field("maxVehiclesWithPlayer", maxVehiclesWithPlayer);
    v.Field("around", around);
    v.Field("_generating", _generating);
    v.Method("LoadCars", &TrafficSystem::LoadCars);
    v.Method("LoadCars2", &TrafficSystem::LoadCars2);
    v.Method("DeffineDirection", &TrafficSystem::DeffineDirection);
    v.Method("UpdateAllWayPoints", &TrafficSystem::UpdateAllWayPoints);
  }

 private:
  qm::GameObject* CarContainer(bool create);
  void FindPlayer();
  void FillLaneTable(const std::vector<GridwellWaypointsContainer*>& ways);
  void AssignStops(const std::vector<GridwellWaypointsContainer*>& ways);
  void RebuildAgents();

  WpData _laneTable;
  std::vector<WpDataSpawn> _spawnPoints;
  qm::Ref<qm::Transform> _spawnAnchor;

  std::vector<Placement> placements_;
  qm::Ref<DayNight> dayNight_;  // the scene's look, found when the cars are loaded
  std::vector<TrafficCar*> cars_;
  std::vector<TrafficAgent> agents_;  // in joining order
  std::vector<TrafficAgent> byCell_;  // the same, in the order of cells_ (what Near hands out)
  // Agents sorted by grid cell, for the neighbour lookups, and where each cell's run starts in
  // that list: a dense table over the cells the agents span (cellStart_ has one more entry
  // than there are cells, so a cell's run is [cellStart_[c], cellStart_[c + 1])).
  std::vector<std::pair<std::int64_t, int>> cells_;
  std::vector<int> cellStart_;
  std::vector<int> cellFill_;                          // scratch of the rebuild
  std::vector<std::pair<std::int64_t, int>> sorted_;  // scratch of the rebuild
  int cellMinX_ = 0, cellMinZ_ = 0, cellCountX_ = 0, cellCountZ_ = 0;
  std::uint64_t agentsFrame_ = ~0ull;
};

}  // namespace Gridwell
