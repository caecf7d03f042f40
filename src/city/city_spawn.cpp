#include "city/city_spawn.h"

#include "city/day_night.h"

#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"

namespace Gridwell {

void CitySpawnPoint::Awake() {
  qm::GameObject* spawn = qm::GameObject::Find(_spawnName);
  if (!spawn) {
    qm::Log::Warning("CitySpawnPoint on '" + name() + "': no object '" + _spawnName + "' to move");
    return;
  }
  spawn->transform()->SetPositionAndRotation(transform()->position(), transform()->rotation());
}

void DayNightSunLink::Awake() {
  DayNight* look = GetComponent<DayNight>();
  if (!look || look->directionalLight) return;
  if (qm::GameObject* sun = qm::GameObject::Find(_sunName)) look->directionalLight = sun;
}

QM_REGISTER_COMPONENT(CitySpawnPoint);
QM_REGISTER_COMPONENT(DayNightSunLink);

}  // namespace Gridwell
