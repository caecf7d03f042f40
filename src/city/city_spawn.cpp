/*
 * Places the car's start in the generated city and gives the day/night look its sun. Both
 * components act once, in Awake, and find scene objects by name, so those objects must exist by
 * then; a name that finds nothing just skips that step.
 */
#include "city/city_spawn.h"

#include "city/day_night.h"

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"

namespace Gridwell {

void CitySpawnPoint::Awake() {
  qm::Vector3 position = transform()->position();
  qm::Quaternion rotation = transform()->rotation();
  if (_atCrossing) {
    const qm::Transform* best = nullptr;
    float bestDistance = 0;
    for (qm::GameObject* go : qm::World::Current().AllObjects()) {
      if (go->name() != "Junction" || !go->activeInHierarchy() || go->destroyPending()) continue;
      const float d = qm::Vector3::Distance(go->transform()->position(), position);
      if (!best || d < bestDistance) best = go->transform(), bestDistance = d;
    }
    if (best) {
      const qm::Vector3 f = best->forward();
      const qm::Vector3 lift = position - qm::Vector3{position.x, best->position().y, position.z};
      // Back along the junction's forward, then sideways; lift carries only the height difference,
      // so a level junction leaves the placed height unchanged. With the defaults, a junction at
      // height 0 and this object at height 1 give a point 30 m back, 3 m right, at height 1.
      position = best->position() - f * _approach + best->right() * _laneOffset + lift;
      rotation = qm::Quaternion::LookRotation(f);
    }
  }
  transform()->SetPositionAndRotation(position, rotation);
  if (qm::GameObject* spawn = _spawnName.empty() ? nullptr : qm::GameObject::Find(_spawnName))
    spawn->transform()->SetPositionAndRotation(position, rotation);
}

void DayNightSunLink::Awake() {
  DayNight* look = GetComponent<DayNight>();
  if (!look || look->directionalLight) return;
  if (qm::GameObject* sun = qm::GameObject::Find(_sunName)) look->directionalLight = sun;
}

QM_REGISTER_COMPONENT(CitySpawnPoint);
QM_REGISTER_COMPONENT(DayNightSunLink);

}  // namespace Gridwell
