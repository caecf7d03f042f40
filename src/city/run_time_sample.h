#pragma once
// Exposes the city generator's passes to buttons and toggles of a scene.

#include "platform/core/component.h"
#include "platform/core/validation.h"

namespace Gridwell {

class CityGenerator;

class RunTimeSample final : public qm::Behaviour {
  QM_COMPONENT(RunTimeSample)

 public:
  void Validate(qm::ContentProblems& p) const override { p.Require("cg", cg); }
  // The object that carries the CityGenerator.
  qm::Ref<qm::GameObject> cg;

  // Removes the traffic cars ("CarContainer"), then a road pass of `size` without exit.
  void GenerateCityAtRuntime(int size);
  // Building pass with the downtown flag and a downtown size of 100 %.
  void GenerateBuildings();
  void WithDownTownArea(bool on) { withDownTown_ = on; }
  void RightHand(bool on) { rightHand_ = on; }
  // Asks the scene's traffic system to place cars for the chosen driving side.
  void AddTrafficSystem();

  bool withDownTown() const { return withDownTown_; }
  bool rightHand() const { return rightHand_; }
  CityGenerator* generator() const { return generator_.get(); }

  void Awake() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("cg", cg);
    v.Method("GenerateCityAtRuntime", &RunTimeSample::GenerateCityAtRuntime);
    v.Method("GenerateBuildings", &RunTimeSample::GenerateBuildings);
    v.Method("WithDownTownArea", &RunTimeSample::WithDownTownArea);
    v.Method("RightHand", &RunTimeSample::RightHand);
    v.Method("AddTrafficSystem", &RunTimeSample::AddTrafficSystem);
  }

 private:
  qm::Ref<CityGenerator> generator_;
  bool withDownTown_ = true;
  bool rightHand_ = true;
};

}  // namespace Gridwell
