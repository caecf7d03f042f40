#pragma once
// A component that records every lifecycle call into a shared journal, so tests can pin the
// order of calls across objects.

#include <string>
#include <vector>

#include "platform/core/world.h"

namespace qm::test {

struct Journal {
  static std::vector<std::string>& Lines();
  static void Clear() { Lines().clear(); }
};

class Probe : public Behaviour {
  QM_COMPONENT(Probe)

 public:
  std::string label = "p";
  Ref<GameObject> other;
  std::vector<Ref<Transform>> targets;
  int hits = 0;

  template <class V>
  void Reflect(V& v) {
    v.Field("label", label);
    v.Field("other", other);
    v.Field("targets", targets);
    v.Field("hits", hits);
    v.Method("Hit", &Probe::Hit);
  }
  void Hit() { ++hits; }

  void Awake() override { Log("Awake"); }
  void OnEnable() override { Log("OnEnable"); }
  void Start() override { Log("Start"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void Update() override { Log("Update"); }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }

 private:
  void Log(const char* what) { Journal::Lines().push_back(label + "." + what); }
};

}  // namespace qm::test
