#pragma once
// The scene event hub: level choices and scene requests between the menu and the loader.

#include "platform/core/event.h"

class SceneEvents {
 public:
  // 1-based level number chosen in the levels window.
  static inline qm::Event<int> OnActivateLevels;
  static inline qm::Event<> OnLoadGarage;
  static inline qm::Event<> OnLoadCity;
  static inline qm::Event<> OnAllowSceneActivation;
  // A scene switch was refused (its scene is missing or broken): the game stays where it is,
  // so whatever was switched off for the switch must work again.
  static inline qm::Event<> OnSceneSwitchRefused;

  static void SendActivateLevels(int levelNumber) { OnActivateLevels.Invoke(levelNumber); }
  static void SendLoadGarage() { OnLoadGarage.Invoke(); }
  static void SendLoadCity() { OnLoadCity.Invoke(); }
  static void SendAllowSceneActivation() { OnAllowSceneActivation.Invoke(); }
  static void SendSceneSwitchRefused() { OnSceneSwitchRefused.Invoke(); }

  // Drops every subscriber (tests).
  static void Reset() {
    OnActivateLevels.Clear();
    OnLoadGarage.Clear();
    OnLoadCity.Clear();
    OnAllowSceneActivation.Clear();
    OnSceneSwitchRefused.Clear();
  }
};
