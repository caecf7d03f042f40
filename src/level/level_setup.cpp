/*
 * Turns the stored mode, level and car choice into a playable scene during start-up. The mode step
 * reads a stored text and leaves one object group active; the career step reads a stored number
 * and activates one child. The career step and SpawnPoint both hand over a start by writing
 * spawnTransform on the scene's InstantiateCar, and the last write before its Start decides. Start
 * reads that field once, so the writers do their work in Awake.
 */
#include "level/level_setup.h"

#include <string>

#include "app/scene_id.h"
#include "game/car_catalogue.h"
#include "level/hazards.h"
#include "platform/core/log.h"
#include "platform/core/registration.h"
#include "vehicle/vehicle_controller.h"

namespace Quillmoor::Game {

QM_REGISTER_COMPONENT(ModeSetter);
QM_REGISTER_COMPONENT(LevelsSetup);
QM_REGISTER_COMPONENT(InstantiateCar);
QM_REGISTER_COMPONENT(SpawnPoint);

// ---- ModeSetter ------------------------------------------------------------------------------

void ModeSetter::Awake() {
  // Filled in SceneId order, so a group's position is its mode's value.
  _modeGroups = {&_freemodeAssets, &_levelsAssets, &_onlineAssets, &_nightAssets};
  ApplyMode();
}

void ModeSetter::ApplyMode() {
  // ApplyMode is also exposed through Reflect, so it can be called before Awake has filled the
  // list.
  if (_modeGroups.empty()) _modeGroups = {&_freemodeAssets, &_levelsAssets, &_onlineAssets, &_nightAssets};
  const std::string stored = Keys::Get(Keys::StringKey{_currentSceneKey, _defaultMode});
  const auto parsed = Scenes::ParseSceneId(stored);
  const int mode = parsed ? static_cast<int>(*parsed) : static_cast<int>(Scenes::SceneId::City);
  // Stays 0, the free driving group, when the mode matches no position: with four groups, a mode
  // of 5 makes the loop deactivate all four, and group 0 is activated afterwards.
  std::size_t chosen = 0;
  for (std::size_t p = 0; p < _modeGroups.size(); ++p) {
    if (static_cast<int>(p) == mode)
      chosen = p;
    else
      DeactivateGroup(*_modeGroups[p]);
  }
  // Activation waits until the loop is over, so an object listed in two groups still ends up
  // active.
  ActivateGroup(*_modeGroups[chosen]);
}

void ModeSetter::ActivateGroup(const std::vector<qm::Ref<qm::GameObject>>& group) {
  for (const auto& go : group)
    if (go) go->SetActive(true);
}

void ModeSetter::DeactivateGroup(const std::vector<qm::Ref<qm::GameObject>>& group) {
  for (const auto& go : group)
    if (go) go->SetActive(false);
}

// ---- LevelsSetup -----------------------------------------------------------------------------

void LevelsSetup::Awake() {
  if (!_instantiateCarScript) _instantiateCarScript = qm::FindObjectOfType<InstantiateCar>(true);
  ActivateCurrentLevel();
}

int LevelsSetup::GetLevelIndex() { return Keys::Get(Keys::kLevelId); }

void LevelsSetup::ActivateCurrentLevel() {
  qm::Transform* own = transform();
  for (int i = 0; i < own->childCount(); ++i) {
    // An index outside the career (past the last level, or negative) is reset for good.
    const int stored = GetLevelIndex();
    // With the default of 10 levels, a stored 10 is above 9 and becomes 0. The next line reads the
    // key again, so child 0 is activated in this same pass.
    if (stored > _maxLevels - 1 || stored < 0) Keys::Set(Keys::kLevelId, 0);
    if (i != GetLevelIndex() || i >= _maxLevels) continue;
    qm::Transform* level = own->GetChild(i);
    // Siblings are not switched off here, so the levels must be saved inactive for just one to
    // show.
    level->gameObject()->SetActive(true);
    if (level->childCount() == 0) {
      qm::Log::Warning("LevelsSetup: level '" + level->gameObject()->name() + "' has no start marker");
      continue;
    }
    if (InstantiateCar* spawner = _instantiateCarScript.get())
      spawner->spawnTransform = level->GetChild(0);
    else
      qm::Log::Warning("LevelsSetup: no InstantiateCar in the scene to start the car at the level");
  }
}

// ---- InstantiateCar --------------------------------------------------------------------------

void InstantiateCar::Start() {
  const Core::CarCatalogue* catalogue = Core::CarCatalogue::Load();
  if (!catalogue) {
    qm::Log::Error("InstantiateCar: no car catalogue: no car to drive");
    return;
  }
  // Only an owned car is driven, whatever "CarIndex" holds.
  const Core::CarChoice choice = Core::ResolveCarIndex(*catalogue, Core::CarUse::Drive);
  if (!choice.note.empty()) qm::Log::Warning("InstantiateCar: " + choice.note);
  // Without a template that carries the vehicle controller nothing is created, and spawnedCar()
  // stays null.
  const qm::GameObject* templ = choice.car ? choice.car->Template.get() : nullptr;
  if (!templ || !templ->GetComponent<VehicleController2017>()) {
    qm::Log::Error("InstantiateCar: catalogue car " + std::to_string(choice.index) + " is no car template");
    return;
  }
  // The pose is taken once; changing spawnTransform later does not move the car.
  const qm::Transform* at = spawnTransform ? spawnTransform.get() : transform();
  qm::GameObject* car = qm::Instantiate(templ, at->position(), at->rotation());
  // Every spawned car reports death zones, whether or not its template carries the reporter.
  if (car && !car->GetComponent<DeathZoneCollision>()) car->AddComponent<DeathZoneCollision>();
  _spawned = car;
}

// ---- SpawnPoint ------------------------------------------------------------------------------

void SpawnPoint::Awake() {
  if (InstantiateCar* spawner = qm::FindObjectOfType<InstantiateCar>(true))
    spawner->spawnTransform = transform();
  else
    qm::Log::Warning("SpawnPoint '" + gameObject()->name() + "': no InstantiateCar in the scene");
}

}  // namespace Quillmoor::Game
