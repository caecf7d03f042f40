#pragma once
// Setting up the driving scene "City" from what the menu stored before the switch:
// ModeSetter switches on the object group of the stored play mode, LevelsSetup (career mode)
// switches on the stored level and moves the car's spawn point to its start, and
// InstantiateCar creates the chosen car there on its first frame.
//
// Order: ModeSetter and LevelsSetup act in Awake (when the scene is built), so the spawn point
// is final before any first frame, when InstantiateCar spawns.

#include <string>
#include <vector>

#include "game/keys.h"
#include "platform/core/validation.h"
#include "platform/core/world.h"
#include "ui/popup.h"

namespace Quillmoor::Game {

class ModeSetter final : public qm::Behaviour {
  QM_COMPONENT(ModeSetter)

 public:
  void Awake() override;

  // Activates the group of the stored mode and deactivates the others; an unknown mode text
  // (or one naming no group, such as "Garage") plays free driving.
  void ApplyMode();
  // A mode may have no group of its own (free driving serves it), but none holds a hole.
  void Validate(qm::ContentProblems& p) const override {
    p.RequireAll("_freemodeAssets", _freemodeAssets, true);
    p.RequireAll("_levelsAssets", _levelsAssets, true);
    p.RequireAll("_onlineAssets", _onlineAssets, true);
    p.RequireAll("_nightAssets", _nightAssets, true);
  }
  static void ActivateGroup(const std::vector<qm::Ref<qm::GameObject>>& group);
  static void DeactivateGroup(const std::vector<qm::Ref<qm::GameObject>>& group);

  template <class V>
  void Reflect(V& v) {
    v.Field("_freemodeAssets", _freemodeAssets);
    v.Field("_levelsAssets", _levelsAssets);
    v.Field("_onlineAssets", _onlineAssets);
    v.Field("_nightAssets", _nightAssets);
    v.Field("_currentSceneKey", _currentSceneKey);
    v.Field("_defaultMode", _defaultMode);
    v.Method("ApplyMode", &ModeSetter::ApplyMode);
  }

  std::vector<qm::Ref<qm::GameObject>> _freemodeAssets;  // mode City (free driving)
  std::vector<qm::Ref<qm::GameObject>> _levelsAssets;    // mode Levels (career)
  std::vector<qm::Ref<qm::GameObject>> _onlineAssets;    // mode Online
  std::vector<qm::Ref<qm::GameObject>> _nightAssets;     // mode Night
  std::string _currentSceneKey{Keys::kCurrentScene.text};
  std::string _defaultMode{Keys::kCurrentScene.defaultValue};

 private:
  // Position = the mode's SceneId value.
  std::vector<const std::vector<qm::Ref<qm::GameObject>>*> _modeGroups;
};

class InstantiateCar;

// The career levels are the direct children of this object, in child order (child i is level
// i, 0-based); each level's own first child marks its start (position and heading of the car).
class LevelsSetup final : public PopUp {
  QM_COMPONENT(LevelsSetup)

 public:
  void Awake() override;
  void ActivateCurrentLevel();
  // The stored level index (0 when absent).
  static int GetLevelIndex();

  template <class V>
  void Reflect(V& v) {
    PopUp::Reflect(v);
    v.Field("_instantiateCarScript", _instantiateCarScript);
    v.Field("_maxLevels", _maxLevels);
  }

  // Receives the chosen level's start. Empty (a prefab cannot point outside itself): the first
  // InstantiateCar of the scene is taken when the component wakes.
  qm::Ref<InstantiateCar> _instantiateCarScript;
  int _maxLevels = 10;
};

class InstantiateCar final : public qm::Behaviour {
  QM_COMPONENT(InstantiateCar)

 public:
  void Start() override;
  // The car created on the first frame (null before, or when no template could be spawned).
  qm::GameObject* spawnedCar() const { return _spawned.get(); }

  template <class V>
  void Reflect(V& v) {
    v.Field("_carFolderPath", _carFolderPath);
    v.Field("spawnTransform", spawnTransform);
  }

  // The folder of the car templates. The car list itself is the car catalogue, whose templates
  // must be exactly this folder's (a test holds the two together).
  std::string _carFolderPath = "Prefabs/Cars";
  // Where the car is created; set by LevelsSetup in career mode. Empty: this object's own pose.
  qm::Ref<qm::Transform> spawnTransform;

 private:
  qm::Ref<qm::GameObject> _spawned;
};

// A start for the car that comes with a mode group (free driving, night and online start in
// the city, which the driving scene's default spawn does not know): when its object wakes, the
// scene's InstantiateCar is told to create the car here. Place one in a mode group, active.
class SpawnPoint final : public qm::Behaviour {
  QM_COMPONENT(SpawnPoint)

 public:
  void Awake() override;
  template <class V>
  void Reflect(V&) {}
};

}  // namespace Quillmoor::Game
