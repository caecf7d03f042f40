/*
 * Switches the city between its day and night looks and scrolls the water. SetTimeOfADay is the
 * way in: it saves the scene's ambient light and sky once, sets isNight, then runs the steps that
 * read that flag, so calling ChangeMaterial or ChangeSkybox alone reapplies the last chosen look.
 * The constructor and destructor keep a list per World, which FindActive searches.
 */
#include "city/day_night.h"

#include <algorithm>
#include <cmath>

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/settings.h"

namespace Gridwell {

namespace {
struct LiveDayNights {
  std::vector<DayNight*> list;  // in construction order, prefab templates included
};
}  // namespace

// The World is remembered because the destructor must take this out of the same list, whichever
// World is current by then. Built without a World, it is never listed and FindActive cannot return
// it.
DayNight::DayNight() : world_(qm::World::CurrentOrNull()) {
  if (world_) world_->Local<LiveDayNights>().list.push_back(this);
}

DayNight::~DayNight() {
  if (!world_) return;
  auto& list = world_->Local<LiveDayNights>().list;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

DayNight* DayNight::FindActive() {
  qm::World* w = qm::World::CurrentOrNull();
  if (!w) return nullptr;
  for (DayNight* d : w->Local<LiveDayNights>().list)
    if (!d->gameObject()->isTemplate() && d->gameObject()->activeInHierarchy()) return d;
  return nullptr;
}

void DayNight::Awake() { SetTimeOfADay(setNightOnEnable); }

void DayNight::OnDestroy() {
  // The render settings outlive the scene: a night look left behind would make the next scene
  // (the garage, a drive by day) dark, and be taken there for its day ambient.
  if (!ambientTaken_) return;
  qm::RenderSettings::ambientLight = ambientDay_;
  qm::RenderSettings::skybox = skyBefore_;
}

void DayNight::SetTimeOfADay(bool night) {
  // Saved on the first call only: a later call could find the night values already set and keep
  // them as the day's.
  if (!ambientTaken_) {
    ambientDay_ = qm::RenderSettings::ambientLight;
    skyBefore_ = qm::RenderSettings::skybox;
    ambientTaken_ = true;
  }
  isNight = night;
  ChangeMaterial();
  ChangeSkybox();
  qm::RenderSettings::ambientLight = isNight ? ambientNight : ambientDay_;
  // The sun goes black at night; by day it keeps whatever colour it has.
  if (isNight)
    if (qm::GameObject* sun = directionalLight.get())
      if (qm::Light* light = sun->GetComponent<qm::Light>()) light->color = qm::Color{0, 0, 0, 1};
}

void DayNight::ChangeMaterial() {
  qm::GameObject* city = nullptr;
  for (qm::GameObject* go : qm::World::Current().AllObjects())
    if (go->name() == "City-Maker") {
      city = go;
      break;
    }
  if (!city) return;
  // Materials beyond the shorter list have no partner and are left alone: with 5 day and 4 night
  // materials, the first 4 pairs are swapped.
  const std::size_t pairs = std::min(materialDay.size(), materialNight.size());
  for (qm::Renderer* r : city->GetComponentsInChildren<qm::Renderer>(true)) {
    std::vector<qm::Asset<qm::Material>> list = r->sharedMaterials();
    bool changed = false;
    for (auto& slot : list) {
      for (std::size_t k = 0; k < pairs; ++k) {
        const auto& from = isNight ? materialDay[k] : materialNight[k];
        const auto& to = isNight ? materialNight[k] : materialDay[k];
        // An empty entry is skipped, or it would match renderer slots that have no material.
        // Applying the same look again normally finds nothing left to swap.
        if (from && slot == from) {
          slot = to;
          changed = true;
        }
      }
    }
    if (changed) r->SetSharedMaterials(std::move(list));
  }
  SetStreetLights();
}

void DayNight::ChangeSkybox() { qm::RenderSettings::skybox = isNight ? skyboxNight : skyboxDay; }

void DayNight::SetStreetLights() {
  for (qm::GameObject* go : qm::World::Current().AllObjects())
    if (go->name() == "_LightV")
      if (qm::MeshRenderer* r = go->GetComponent<qm::MeshRenderer>()) r->SetEnabled(isNight);
}

void WaterSample::Start() {
  if (qm::Renderer* r = GetComponent<qm::MeshRenderer>()) material_ = r->sharedMaterial().get();
}

void WaterSample::Update() {
  if (!material_) return;
  const qm::Vector4 speed = material_->GetVector("WaveSpeed");
  const float t = qm::Time::time() / 20.0f * material_->GetFloat("_WaveScale");
  // Keeps only the part above the next lower whole number, so offsets stay from 0 up to 1 however
  // long the game runs. At 40 s with a wave scale of 0.5, t is 1: a speed of 2.25 gives 0.25, and
  // -2.25 gives 0.75.
  auto frac = [](float v) { return v - std::floor(v); };
  material_->SetVector("_WaveOffset", {frac(speed.x * t), frac(speed.y * t), frac(speed.z * t), frac(speed.w * t)});
}

QM_REGISTER_COMPONENT(DayNight);
QM_REGISTER_COMPONENT(WaterSample);

}  // namespace Gridwell
