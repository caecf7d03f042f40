/*
 * Measures live traffic from the outside and turns it into a set of running totals. Start finds
 * the traffic system and the stop volumes once; after that LateUpdate does the work, first judging
 * the cars placed since its last pass, then walking the system's car list, and last turning raw
 * sums into means and shares. Per-car memory keyed by id lets a condition that lasts many frames
 * count as one event. With no traffic system found, a frame adds nothing, not even time.
 */
#include "city/traffic_monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "city/traffic_car.h"
#include "city/traffic_lights.h"
#include "city/traffic_system.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace Gridwell {

using qm::Vector3;

// Shares are kept as 0 to 1 and scaled here, so 0.25 prints as 25.0 %. The fixed one-decimal
// format affects the floating-point figures only; the counts print whole.
std::string TrafficReport::Text() const {
  std::ostringstream o;
  o.setf(std::ios::fixed);
  o.precision(1);
  o << "traffic after " << seconds << " s: cars seen " << carsSeen << ", most at once " << maxCars << " (budget "
    << budget << "), mean speed " << meanSpeed << " m/s, stuck over 30 s " << stuckOver30s << " (longest wait at a light " << longestLightWait
    << " s), cheap model "
    << cheapShare * 100.0 << " %, red entries " << redEntries << ", near spawns " << nearSpawns
    << ", visible spawns " << visibleSpawns << ", falls " << falls << ", overlaps " << overlaps << ", yellow runs "
    << yellowRuns << ", a car within " << kNearPlayer << " m of the player " << nearPlayerShare * 100.0 << " % of the time";
  return o.str();
}

void TrafficMonitor::Start() {
  system_ = qm::World::Current().FindObjectOfType<TrafficSystem>();
  nextReport_ = reportEvery;
  Collect();
}

// Every active post's car stop volume.
void TrafficMonitor::Collect() {
  // Car states refer to volumes by index into this list, so refilling it while cars are tracked
  // would make their remembered indices point at other volumes. The entries hold raw pointers, so
  // the volume objects must outlive their use in LateUpdate.
  volumes_.clear();
  for (TrafficLight* l : qm::World::Current().FindObjectsOfType<TrafficLight>()) {
    qm::GameObject* vol = l->StopCollider.get();
    Vector3 centre, size;
    if (StopVolumeBox(vol, centre, size)) volumes_.push_back({vol->transform(), centre, size * 0.5f, l, vol, {}});
  }
}

void TrafficMonitor::LateUpdate() {
  TrafficSystem* ts = system_.get();
  if (!ts) return;
  const float dt = qm::Time::deltaTime();
  report_.seconds += dt;
  report_.budget = ts->maxVehiclesWithPlayer;
  const qm::Transform* player = ts->player.get();
  int count = 0;
  std::vector<const TrafficAgent*> near;
  // Placements of this frame's spawn pass, against the player as the pass saw it.
  for (const TrafficSystem::Placement& pl : ts->placements()) {
    if (!player) continue;
    if (Vector3::Distance(pl.car, pl.player) < TrafficSystem::kMinSpawnDistance) ++report_.nearSpawns;
    qm::RaycastHit hit;
    const Vector3 up4{0, 4, 0}, up1{0, 1, 0};
    // Two sight lines as in the spawn pass, but that pass tests before the car exists. Here the
    // car already stands there and can block the low line itself.
    bool visible = !qm::Physics::Linecast(pl.player + up4, pl.car + up4, hit);
    if (!visible) {
      // The low line ends on the new car itself: visible when that is the first thing hit.
      visible = !qm::Physics::Linecast(pl.player + up1, pl.car + up1, hit) ||
                (hit.transform && pl.instance && hit.transform->IsChildOf(pl.instance->transform()));
    }
    if (visible) ++report_.visibleSpawns;
  }
  // The traffic system only appends to this list and stops recording at 1000 entries. Emptying it
  // makes each placement count once and keeps room for later ones.
  ts->placements().clear();
  for (Volume& vol : volumes_) vol.position = vol.t->position();
  bool carNearPlayer = false;
  for (TrafficCar* car : ts->cars()) {
    if (car->gameObject()->CompareTag("Player")) continue;
    ++count;
    const Vector3 pos = car->position();
    if (player && (pos - player->position()).sqrMagnitude() < TrafficReport::kNearPlayer * TrafficReport::kNearPlayer) carNearPlayer = true;
    CarState& st = cars_[car->id()];
    if (!st.seen) {
      st.seen = true;
      ++report_.carsSeen;
      // Overlap at placement: another car's centre nearer than any two cars can stand.
      ts->Near(pos, 2.0f, near);
      // The search can return the new car itself, so that entry is skipped.
      for (const TrafficAgent* a : near)
        if (a->car != car) ++report_.overlaps;
    }
    const float v = car->speed();
    speedSum_ += std::fabs(v);
    // One car in one frame is the unit for mean speed and cheap share: 10 cars over 60 frames give
    // 600. Busy frames therefore weigh more than quiet ones.
    carFrames_ += 1;
    if (!car->physics()) cheapFrames_ += 1;
    // Waiting at a light, or in the queue behind a car that waits at one, is not being stuck.
    const TrafficCar* head = car;
    // Follows the queue to the car at its head, whose hold reason decides for the whole queue. The
    // cap of 50 steps ends the walk if cars hold each other in a ring.
    for (int k = 0; k < 50 && head->heldByCar() && head->heldBy(); ++k) head = head->heldBy();
    const bool atLight = head->holdReason() == TrafficCar::Hold::StopVolume;
    if (std::fabs(v) < 0.3f && atLight) {
      st.waitedFor += dt;
      report_.longestLightWait = std::max(report_.longestLightWait, static_cast<double>(st.waitedFor));
    } else {
      st.waitedFor = 0;
    }
    if (std::fabs(v) < 0.3f && !atLight) {
      st.stillFor += dt;
      // Counted once per standstill: 95 s without moving adds one, and a second adds another only
      // after the car has moved or waited at a light, which clears both the timer and the flag.
      if (st.stillFor > 30.0f && !st.countedStuck) {
        st.countedStuck = true;
        ++report_.stuckOver30s;
        char where[400];
        std::snprintf(where, sizeof where, "traffic: car %u still for 30 s at (%.1f, %.1f), held by %d%s", car->id(), pos.x,
                      pos.z, static_cast<int>(car->holdReason()), car->physics() ? ", physics" : "");
        std::string chain = where;
        for (const TrafficCar* c = car->heldBy(); c; c = c->heldByCar() ? c->heldBy() : nullptr) {
          std::snprintf(where, sizeof where, " <- car %u at (%.1f, %.1f) hold %d v %.1f", c->id(), c->position().x,
                        c->position().z, static_cast<int>(c->holdReason()), c->speed());
          chain += where;
          // Bounds the log line, and also ends the loop when the cars hold each other in a ring.
          if (chain.size() > 600) break;
        }
        // What stands in front of it, and on which piece's lane it is.
        std::string ahead = " ahead:";
        for (float yaw : {-40.0f, 0.0f, 40.0f}) {
          const Vector3 dir = qm::Quaternion::Euler(0, yaw, 0) * car->forwardFlat();
          for (const qm::RaycastHit& h : qm::Physics::RaycastAll(pos + Vector3{0, 0.6f, 0}, dir, 6.0f))
            if (h.transform && !h.transform->IsChildOf(car->transform())) {
              ahead += " " + h.transform->gameObject()->name();
              break;
            }
        }
        const GridwellWaypointsContainer* way = car->atualWayScript.get();
        const qm::Transform* piece = way ? way->transform()->parent() : nullptr;
        std::snprintf(where, sizeof where, "; target %.1f m/s, lane of %s", car->targetSpeed(),
                      piece ? piece->gameObject()->name().c_str() : "-");
        chain += ahead;
        qm::Log::Warning(chain + where);
      }
    } else {
      st.stillFor = 0;
      st.countedStuck = false;
    }
    if (car->ranYellow() && !st.countedYellow) {
      st.countedYellow = true;
      ++report_.yellowRuns;
    }
    if (pos.y < -1.0f) {
      ++report_.falls;
      qm::Destroy(car->gameObject());
      continue;
    }
    // The front bumper against the stop volumes.
    const Vector3 front = pos + car->forwardFlat() * car->halfLength;
    std::vector<int>& now = inside_;
    now.clear();
    for (int i = 0; i < static_cast<int>(volumes_.size()); ++i) {
      const Volume& vol = volumes_[static_cast<std::size_t>(i)];
      // Cheap rejection by the distance to the volume object's origin, not its box, so a box must
      // lie well within 20 m of that origin to be tested.
      if ((vol.position - front).sqrMagnitude() > 20.0f * 20.0f) continue;
      const Vector3 l = vol.t->InverseTransformPoint(front) - vol.centre;
      // The test runs in the volume's local frame, so rotation and scale are already accounted
      // for. Height gets one extra local unit: with a half height of 1, a front up to 2 above or
      // below the centre still counts.
      if (std::fabs(l.x) > vol.half.x || std::fabs(l.z) > vol.half.z || std::fabs(l.y) > vol.half.y + 1.0f) continue;
      // Recorded whatever the light shows, so a car that entered earlier and is still inside when
      // the light turns red is not counted as a red entry.
      now.push_back(i);
      const bool wasInside = std::find(st.insideOf.begin(), st.insideOf.end(), i) != st.insideOf.end();
      if (!wasInside && vol.object->activeSelf() && vol.light->status() == "1") {
        ++report_.redEntries;
        char at[160];
        std::snprintf(at, sizeof at, "traffic: car %u entered a stop volume on red at (%.1f, %.1f), heading (%.2f, %.2f)", car->id(),
                      front.x, front.z, car->forwardFlat().x, car->forwardFlat().z);
        qm::Log::Warning(at);
      }
    }
    st.insideOf.assign(now.begin(), now.end());
  }
  report_.maxCars = std::max(report_.maxCars, count);
  frames_ += 1;
  if (carNearPlayer) nearPlayerFrames_ += 1;
  // The frame count was raised just above, so it cannot be zero here; the car-frame sums can be,
  // hence the guards below.
  report_.nearPlayerShare = nearPlayerFrames_ / frames_;
  report_.meanSpeed = carFrames_ > 0 ? speedSum_ / carFrames_ : 0.0;
  report_.cheapShare = carFrames_ > 0 ? cheapFrames_ / carFrames_ : 0.0;
  if (reportEvery > 0 && report_.seconds >= nextReport_) {
    // Steps from the previous due time rather than from now, so a late frame does not shift the
    // schedule: a report at 60.02 s is still followed by one due at 120 s.
    nextReport_ += reportEvery;
    qm::Log::Info(report_.Text());
  }
}

void TrafficMonitor::OnDestroy() { qm::Log::Info(report_.Text()); }

QM_REGISTER_COMPONENT(TrafficMonitor);

}  // namespace Gridwell
