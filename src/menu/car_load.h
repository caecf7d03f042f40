#pragma once
// On each car template: what the garage records of the car when it is first shown.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/render/effects.h"
#include "platform/render/renderer.h"

// A renderer of a car and which of its materials to sample (-1 means material 0).
struct VehicleRenderer {
  qm::Ref<qm::MeshRenderer> Render;
  int MeshIndex = -1;
  template <class V>
  void Reflect(V& v) {
    v.Field("Render", Render);
    v.Field("MeshIndex", MeshIndex);
  }
};

// On each car template: records the car's default colours (body, windows, underglow) when the
// car is first shown, and the body and wheel transforms.
class CarLoad final : public qm::Behaviour {
  QM_COMPONENT(CarLoad)

 public:
  int GetIndex() const { return _index; }
  void SetIndex(int index) { _index = index; }
  void Start() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_index", _index);
    v.Field("_carFrameRenderers", _carFrameRenderers);
    v.Field("_mirrorRenderers", _mirrorRenderers);
    v.Field("_neon", _neon);
  }

 private:
  int _index = 0;
  std::vector<VehicleRenderer> _carFrameRenderers;
  std::vector<VehicleRenderer> _mirrorRenderers;
  qm::Ref<qm::Projector> _neon;
  qm::Ref<qm::Transform> _body;
  std::vector<qm::Ref<qm::Transform>> _wheels;
  qm::Vector3 _bodyDefaultLocalPosition;
};
