#include "city/traffic_system.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <typeinfo>

#include "city/day_night.h"
#include "city/traffic_car.h"
#include "city/traffic_lights.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace Gridwell {

using qm::GameObject;
using qm::Vector3;

namespace {
constexpr float kCell = 32.0f;  // m, neighbour grid

std::int64_t CellKey(int cx, int cz) {
  return (static_cast<std::int64_t>(cx) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(cz));
}
int CellOf(float v) { return static_cast<int>(std::floor(v / kCell)); }

std::vector<GameObject*> ObjectsNamed(std::string_view name, bool includeInactive) {
  std::vector<GameObject*> out;
  for (GameObject* go : qm::World::Current().AllObjects())
    if (go->name() == name && (includeInactive || go->activeInHierarchy())) out.push_back(go);
  return out;
}

// The scene's components of a final type, as World::FindObjectsOfType lists them (scene order,
// templates left out, inactive objects only when asked for). A final type is matched by
// comparing type identity, which costs a fraction of a cast: loading the traffic searches a
// city of tens of thousands of components several times.
template <class T>
std::vector<T*> ComponentsOfType(bool includeInactive = false) {
  static_assert(std::is_final_v<T>, "an exact type match stands for the cast only for a final type");
  std::vector<T*> out;
  for (GameObject* go : qm::World::Current().AllObjects()) {
    if (!includeInactive && !go->activeInHierarchy()) continue;
    for (const auto& c : go->components()) {
      if (!c) continue;
      const qm::Component& comp = *c;
      if (typeid(comp) == typeid(T)) out.push_back(static_cast<T*>(c.get()));
    }
  }
  return out;
}

std::vector<GridwellWaypointsContainer*> LiveContainers() {
  std::vector<GridwellWaypointsContainer*> out;
  for (GridwellWaypointsContainer* c : ComponentsOfType<GridwellWaypointsContainer>())
    if (c->transform()->childCount() > 0) out.push_back(c);
  return out;
}

// Where segment a-b first enters the box (0..1 along it), or a negative value when it misses.
// Points are in the box's own frame, the box centred at the origin with half sizes h.
float SegmentEntersBox(Vector3 a, Vector3 b, Vector3 h) {
  float t0 = 0.0f, t1 = 1.0f;
  const Vector3 d = b - a;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-6f) {
      if (a[i] < -h[i] || a[i] > h[i]) return -1.0f;
      continue;
    }
    float ta = (-h[i] - a[i]) / d[i], tb = (h[i] - a[i]) / d[i];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return -1.0f;
  }
  return t0;
}
}  // namespace

void TrafficSystem::Validate(qm::ContentProblems& p) const { p.RequireAll("IaCars", IaCars); }

void TrafficSystem::Start() {
  if (GameObject* anchor = GameObject::Find("DTPosition")) _spawnAnchor = anchor->transform();
  FindPlayer();
  LoadCars(trafficLightHand);
}

void TrafficSystem::OnDestroy() {
  cars_.clear();
  agents_.clear();
  byCell_.clear();
  cells_.clear();
}

void TrafficSystem::FindPlayer() {
  if (player) return;
  if (GameObject* p = GameObject::FindWithTag("Player")) player = p->transform();
}

GameObject* TrafficSystem::CarContainer(bool create) {
  GameObject* c = GameObject::Find("CarContainer");
  if (!c && create) c = GameObject::Create("CarContainer");
  return c;
}

void TrafficSystem::LoadCars(int hand) {
  if (maxVehiclesWithPlayer == 0) {
    qm::Log::Error("You need to set the maximum number of vehicles in the Traffic System");
    return;
  }
  for (GridwellWaypointsContainer* c : ComponentsOfType<GridwellWaypointsContainer>())
    if (c->transform()->childCount() == 0) qm::Destroy(c->gameObject());
  // The lanes are built by DeffineDirection below, once the driving side is applied: nothing
  // in between reads them.
  if (!player)
    qm::Log::Warning(
        "You have not set the player in the Traffic System on Inspector. This drastically decreases performance in "
        "big cities");
  if (GameObject* c = CarContainer(false)) nVehicles = c->transform()->childCount();
  else {
    CarContainer(true);
    nVehicles = 0;
  }
  trafficLightHand = hand;
  DeffineDirection(hand);
  dayNight_ = qm::World::Current().FindObjectOfType<DayNight>();
  _spawnPoints.clear();
  for (GridwellWaypointsContainer* way : LiveContainers()) {
    if (way->bloked || way->count() < 2) continue;
    for (int side = 0; side < 2; ++side) {
      if (way->oneway && !way->doubleLine && side != (hand != 0 ? 0 : 1)) continue;
      for (int i = 1; i < way->count(); ++i) {
        const float len = Vector3::Distance(way->Node(side, i - 1), way->Node(side, i));
        if (len <= kMinSpawnSegment) continue;
        WpDataSpawn s;
        s.locateZ = len * 0.5f;
        s.position = way->AvanceNode(side, i - 1, s.locateZ);
        s.rotation = way->NodeRotation(side, i - 1);
        s.side = side;
        s.node = i - 1;
        s.wayScript = way;
        _spawnPoints.push_back(s);
      }
    }
  }
  // Placing cars is a game-time activity here; the spawn pass runs now and every 5 s, and
  // waits for a player while none is found.
  StopRoutine("LoadCars2");
  LoadCars2();
  InvokeRepeating("LoadCars2", [this] { LoadCars2(); }, kSpawnInterval, kSpawnInterval);
}

bool TrafficSystem::PlayerCanSee(Vector3 p, Vector3 q) {
  qm::RaycastHit hit;
  if (!qm::Physics::Linecast(p + Vector3{0, 4, 0}, q + Vector3{0, 4, 0}, hit)) return true;
  return !qm::Physics::Linecast(p + Vector3{0, 1, 0}, q + Vector3{0, 1, 0}, hit);
}

void TrafficSystem::LoadCars2() {
  FindPlayer();
  qm::Transform* p = player.get();
  if (!p && !_generating) return;
  GameObject* container = CarContainer(false);
  nVehicles = container ? container->transform()->childCount() : 0;
  if (_generating && nVehicles >= 1) {
    _generating = false;
    return;
  }
  if (p && nVehicles >= maxVehiclesWithPlayer) return;
  if (!container) container = CarContainer(true);
  const int r = qm::Random::Range(1, 20);
  const int n = static_cast<int>(_spawnPoints.size());
  const Vector3 pp = p ? p->position() : Vector3{};
  for (int k = 0; k < n; ++k) {
    const WpDataSpawn& s = _spawnPoints[static_cast<std::size_t>(r < 10 ? n - 1 - k : k)];
    if (p && nVehicles >= maxVehiclesWithPlayer) break;
    GridwellWaypointsContainer* way = s.wayScript.get();
    if (!way) continue;
    if (p) {
      const float d = Vector3::Distance(s.position, pp);
      if (d > around) continue;
      if (!_generating && (d < kMinSpawnDistance || PlayerCanSee(pp, s.position))) continue;
    }
    qm::RaycastHit hit;
    if (qm::Physics::Linecast(way->Node(s.side, s.node + 1) + Vector3{0, 1, 0}, way->Node(s.side, s.node) + Vector3{0, 1, 0},
                              hit))
      continue;  // the segment is occupied
    if (IaCars.empty()) return;
    const int pick = std::clamp(qm::Random::Range(0, static_cast<int>(IaCars.size())), 0, static_cast<int>(IaCars.size()) - 1);
    const TrafficCar* prefab = IaCars[static_cast<std::size_t>(pick)].get();
    if (!prefab) continue;
    TrafficCar* car = qm::Instantiate(prefab, s.position + Vector3{0, 0.1f, 0}, s.rotation, container->transform());
    if (!car) continue;
    // The lane of the spawn point (a one-way double-line road keeps the lane it was placed in:
    // its two lanes run the same way).
    car->sideAtual = s.side;
    car->atualWay = way->transform();
    car->atualWayScript = way;
    car->currentNode = s.node + 1;
    if (p) {
      car->distanceToSelfDestroy = around;
      car->player = player;
      car->tSystem = this;
      car->ActivateSelfDestructWhenAwayFromThePlayer();
    }
    ++nVehicles;
    if (placements_.size() < 1000) placements_.push_back({s.position, pp, car});
  }
  if (container->transform()->childCount() > 0 || nVehicles > 0) _generating = false;
  else if (qm::World::Current().FindObjectOfType<GridwellWaypointsContainer>() == nullptr)
    qm::Log::Warning("Need to generate the city again to use the updated traffic system");
}

void TrafficSystem::DeffineDirection(int hand) {
  trafficLightHand = hand;
  if (!ObjectsNamed("Traffic-Light-T", true).empty()) {
    qm::Log::Error("It is not compatible with the previous traffic system.\nTo use the new system you need to generate the city again");
  } else {
    for (TFShiftHand2* sel : ComponentsOfType<TFShiftHand2>(true)) sel->RightHand(hand);
    for (GridwellWaypointsContainer* c : ComponentsOfType<GridwellWaypointsContainer>(true))
      c->InvertNodesDirection(hand);
    for (GameObject* g : ObjectsNamed("Road-Mark", true))
      if (qm::Transform* m = g->transform()->Find("RoadMark")) m->gameObject()->SetActive(hand == 0);
    for (GameObject* g : ObjectsNamed("Road-Mark-Rev", true))
      if (qm::Transform* m = g->transform()->Find("RoadMarkRev")) m->gameObject()->SetActive(hand != 0);
  }
  UpdateAllWayPoints();
}

void TrafficSystem::UpdateAllWayPoints() {
  // One search of the scene for every step: nothing below adds or removes a container.
  const std::vector<GridwellWaypointsContainer*> ways = LiveContainers();
  for (GridwellWaypointsContainer* c : ways) {
    c->ResetWay();
    c->GetWaypoints();
  }
  FillLaneTable(ways);
  for (GridwellWaypointsContainer* c : ways)
    if (c->transform()->childCount() >= 2) c->wpData = &_laneTable;
  for (GridwellWaypointsContainer* c : ways)
    if (c->transform()->childCount() >= 2) c->NextWaysCloseOnly();
  for (GridwellWaypointsContainer* c : ways)
    if (c->transform()->childCount() >= 2) c->NextWays();
  AssignStops(ways);
}

void TrafficSystem::GetWpData() { FillLaneTable(LiveContainers()); }

void TrafficSystem::FillLaneTable(const std::vector<GridwellWaypointsContainer*>& ways) {
  _laneTable.Clear();
  for (GridwellWaypointsContainer* c : ways) {
    for (int side = 0; side < 2; ++side) {
      const bool active = c->count() >= 2 && (side == 1 || !(c->oneway && !c->doubleLine));
      _laneTable.tsActive.push_back(active);
      _laneTable.tf01.push_back(active ? c->Node(side, 0) : Vector3{});
      _laneTable.tsParent.push_back(active ? qm::Ref<GridwellWaypointsContainer>(c) : qm::Ref<GridwellWaypointsContainer>());
      _laneTable.tsOneway.push_back(active && c->oneway);
      _laneTable.tsOnewayDoubleLine.push_back(active && c->oneway && c->doubleLine);
      _laneTable.tsSide.push_back(side);
    }
  }
}

// Which stop volumes each lane passes through: every active post's StopCollider box against
// every lane segment, measured once when the lanes are (re)built.
void TrafficSystem::AssignStops(const std::vector<GridwellWaypointsContainer*>& ways) {
  struct Box {
    qm::Transform* t;
    Vector3 centre, half, worldCentre;
    float reach;
    GameObject* volume;
  };
  std::vector<Box> boxes;
  for (TrafficLight* light : ComponentsOfType<TrafficLight>()) {
    GameObject* vol = light->StopCollider.get();
    Vector3 centre, size;
    if (!StopVolumeBox(vol, centre, size)) continue;
    const Vector3 s = vol->transform()->lossyScale();
    const Vector3 half = size * 0.5f;
    const Vector3 worldHalf{std::fabs(half.x * s.x), std::fabs(half.y * s.y), std::fabs(half.z * s.z)};
    boxes.push_back({vol->transform(), centre, half, vol->transform()->TransformPoint(centre), worldHalf.magnitude(), vol});
  }
  for (GridwellWaypointsContainer* way : ways) {
    for (int side = 0; side < 2; ++side) {
      if (!way->SideUsed(side)) continue;
      std::vector<LaneStop> stops;
      for (const Box& b : boxes) {
        for (int i = 1; i < way->count(); ++i) {
          // At the height of a car's body: volumes may stand on a kerb or reach below the road.
          const Vector3 a = way->Node(side, i - 1) + Vector3{0, 1, 0}, c = way->Node(side, i) + Vector3{0, 1, 0};
          const float len = Vector3::Distance(a, c);
          // Cheap rejection: the segment cannot reach the box.
          if (Vector3::Distance(b.worldCentre, (a + c) * 0.5f) > b.reach + len * 0.5f) continue;
          const float t = SegmentEntersBox(b.t->InverseTransformPoint(a) - b.centre, b.t->InverseTransformPoint(c) - b.centre, b.half);
          if (t < 0.0f) continue;
          stops.push_back({way->NodeDistance(side, i - 1) + t * len, b.volume});
          break;
        }
      }
      std::sort(stops.begin(), stops.end(), [](const LaneStop& x, const LaneStop& y) { return x.along < y.along; });
      way->SetStops(side, std::move(stops));
    }
  }
}

// ---- Live traffic ----------------------------------------------------------------------------
void TrafficSystem::Register(TrafficCar* car) {
  if (std::find(cars_.begin(), cars_.end(), car) == cars_.end()) cars_.push_back(car);
  agentsFrame_ = ~0ull;
}

void TrafficSystem::Unregister(TrafficCar* car) {
  cars_.erase(std::remove(cars_.begin(), cars_.end(), car), cars_.end());
  agentsFrame_ = ~0ull;
}

void TrafficSystem::RebuildAgents() {
  agents_.clear();
  for (TrafficCar* c : cars_) {
    if (!c->gameObject()->activeInHierarchy()) continue;
    agents_.push_back({c->position(), c->forwardFlat(), c->speed(), c});
  }
  if (qm::Transform* p = player.get()) {
    Vector3 fwd = p->forward();
    fwd = Vector3{fwd.x, 0.0f, fwd.z}.normalized();
    float speed = 0.0f;
    if (qm::Rigidbody* rb = p->gameObject()->GetComponent<qm::Rigidbody>()) speed = Vector3::Dot(rb->velocity(), fwd);
    // A player that is itself a traffic car (a self-driving test player) is in the list already.
    if (!p->gameObject()->GetComponent<TrafficCar>()) agents_.push_back({p->position(), fwd, speed, nullptr});
  }
  // Cells are numbered densely over the agents' bounding rectangle, which costs one int a cell
  // for the table of where each cell's run starts; a rectangle too big for that (cars flung far
  // apart) keeps sparse keys and searches the sorted list instead.
  cellCountX_ = cellCountZ_ = 0;
  cellStart_.clear();
  if (!agents_.empty()) {
    int minX = CellOf(agents_[0].position.x), maxX = minX, minZ = CellOf(agents_[0].position.z), maxZ = minZ;
    for (const TrafficAgent& a : agents_) {
      const int cx = CellOf(a.position.x), cz = CellOf(a.position.z);
      minX = std::min(minX, cx), maxX = std::max(maxX, cx), minZ = std::min(minZ, cz), maxZ = std::max(maxZ, cz);
    }
    const std::int64_t nx = std::int64_t{maxX} - minX + 1, nz = std::int64_t{maxZ} - minZ + 1;
    if (nx * nz <= std::int64_t{1} << 20) {
      cellMinX_ = minX, cellMinZ_ = minZ, cellCountX_ = static_cast<int>(nx), cellCountZ_ = static_cast<int>(nz);
    }
  }
  cells_.clear();
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    const int cx = CellOf(agents_[i].position.x), cz = CellOf(agents_[i].position.z);
    const std::int64_t key = cellCountX_ > 0 ? std::int64_t{cx - cellMinX_} * cellCountZ_ + (cz - cellMinZ_) : CellKey(cx, cz);
    cells_.push_back({key, static_cast<int>(i)});
  }
  if (cellCountX_ > 0) {
    // Sorted by (cell, agent) through the table of runs: agents enter their cell's run in
    // joining order.
    cellStart_.assign(static_cast<std::size_t>(cellCountX_) * static_cast<std::size_t>(cellCountZ_) + 1, 0);
    for (const auto& [cell, i] : cells_) ++cellStart_[static_cast<std::size_t>(cell) + 1];
    for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
    cellFill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    sorted_.resize(cells_.size());
    for (const auto& entry : cells_) sorted_[static_cast<std::size_t>(cellFill_[static_cast<std::size_t>(entry.first)]++)] = entry;
    cells_.swap(sorted_);
  } else {
    std::sort(cells_.begin(), cells_.end());
  }
  // The agents themselves in that order, so a lookup reads neighbouring memory.
  byCell_.clear();
  for (const auto& entry : cells_) byCell_.push_back(agents_[static_cast<std::size_t>(entry.second)]);
  agentsFrame_ = qm::Time::frameCount();
}

void TrafficSystem::Near(Vector3 p, float radius, std::vector<const TrafficAgent*>& out, const FlatRect* within) {
  if (agentsFrame_ != qm::Time::frameCount()) RebuildAgents();
  out.clear();
  const float r2 = radius * radius;
  // Entries [from, to) of the cell-ordered lists.
  auto take = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const TrafficAgent& a = byCell_[k];
      if ((a.position - p).sqrMagnitude() <= r2 && (!within || within->Contains(a.position))) out.push_back(&a);
    }
  };
  // The cells the circle spans, cut to those the rectangle spans (CellOf is monotonic, so no
  // agent inside the rectangle lies in a cell outside that range).
  int x0 = CellOf(p.x - radius), x1 = CellOf(p.x + radius), z0 = CellOf(p.z - radius), z1 = CellOf(p.z + radius);
  if (within) {
    x0 = std::max(x0, CellOf(within->minX)), x1 = std::min(x1, CellOf(within->maxX));
    z0 = std::max(z0, CellOf(within->minZ)), z1 = std::min(z1, CellOf(within->maxZ));
  }
  if (cellCountX_ > 0) {
    // Row by row as the search below visits them, each cell's agents in joining order.
    x0 = std::max(x0, cellMinX_), x1 = std::min(x1, cellMinX_ + cellCountX_ - 1);
    z0 = std::max(z0, cellMinZ_), z1 = std::min(z1, cellMinZ_ + cellCountZ_ - 1);
    for (int cx = x0; cx <= x1; ++cx) {
      const std::size_t row = static_cast<std::size_t>(cx - cellMinX_) * static_cast<std::size_t>(cellCountZ_);
      const std::size_t c0 = row + static_cast<std::size_t>(z0 - cellMinZ_), c1 = row + static_cast<std::size_t>(z1 - cellMinZ_);
      if (z0 <= z1) take(static_cast<std::size_t>(cellStart_[c0]), static_cast<std::size_t>(cellStart_[c1 + 1]));
    }
    return;
  }
  for (int cx = x0; cx <= x1; ++cx) {
    for (int cz = z0; cz <= z1; ++cz) {
      const std::int64_t key = CellKey(cx, cz);
      auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair<std::int64_t, int>{key, -1});
      auto end = it;
      while (end != cells_.end() && end->first == key) ++end;
      take(static_cast<std::size_t>(it - cells_.begin()), static_cast<std::size_t>(end - cells_.begin()));
    }
  }
}

bool TrafficSystem::IsNight() const {
  const DayNight* dn = dayNight_.get();
  return dn && dn->isNight;
}

QM_REGISTER_COMPONENT(TrafficSystem);

}  // namespace Gridwell
