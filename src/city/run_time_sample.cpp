/*
 * Lets a scene's controls rebuild the city and start its traffic. Awake looks up the generator
 * once, and the generating methods do nothing if there is none; the toggles only set flags, which
 * take effect at the next building pass or car loading.
 */
#include "city/run_time_sample.h"

#include "city/city_generator.h"
#include "city/traffic_system.h"
#include "platform/core/gameobject.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "platform/core/world.h"

namespace Gridwell {

void RunTimeSample::Awake() {
  if (qm::GameObject* go = cg.get()) generator_ = go->GetComponent<CityGenerator>();
}

void RunTimeSample::GenerateCityAtRuntime(int size) {
  // The cars go first because they follow lanes of the city about to be rebuilt.
  if (qm::GameObject* cars = qm::GameObject::Find("CarContainer")) qm::Destroy(cars);
  if (CityGenerator* g = generator_.get()) g->GenerateCity(size, false, false);
}

void RunTimeSample::GenerateBuildings() {
  if (CityGenerator* g = generator_.get()) g->GenerateAllBuildings(withDownTown_, 100.0f);
}

void RunTimeSample::AddTrafficSystem() {
  TrafficSystem* traffic = qm::World::Current().FindObjectOfType<TrafficSystem>();
  if (!traffic) {
    qm::Log::Error("Traffic System prefab not found in Hierarchy");
    return;
  }
  traffic->LoadCars(rightHand_ ? 0 : 1);  // 0 right-hand, 1 left-hand traffic
  qm::Log::Warning("Move the camera to the streets so that vehicles are generated around it");
}

QM_REGISTER_COMPONENT(RunTimeSample);

}  // namespace Gridwell
