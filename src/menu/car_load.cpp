/*
 * Samples a car's material colours once, in Start, and stores each as hue, saturation and value
 * under keys formed from _index, so the index must be set before Start runs. It also keeps the
 * body and wheel transforms, found by child position. A missing renderer, material or child skips
 * only its own part.
 */
#include "menu/car_load.h"

#include "game/keys.h"
#include "platform/core/gameobject.h"
#include "platform/core/registration.h"

QM_REGISTER_COMPONENT(CarLoad);

namespace {
using HsvForm = Quillmoor::Keys::ItemForm<float>;
void StoreHsv(qm::Color c, const HsvForm& h, const HsvForm& s, const HsvForm& v, int index) {
  namespace Keys = Quillmoor::Keys;
  float hh = 0, ss = 0, vv = 0;
  qm::Color::RGBToHSV(c, hh, ss, vv);
  Keys::Set(h(index), hh);
  Keys::Set(s(index), ss);
  Keys::Set(v(index), vv);
}
qm::Material* MaterialOf(const VehicleRenderer& r) {
  qm::MeshRenderer* mr = r.Render.get();
  if (!mr) return nullptr;
  const std::vector<qm::Material*> mats = mr->materials();
  // A MeshIndex of -1 reads material 0; with two materials, an index of 2 is past the end and
  // gives null, so nothing is stored.
  const std::size_t i = r.MeshIndex < 0 ? 0 : static_cast<std::size_t>(r.MeshIndex);
  return i < mats.size() ? mats[i] : nullptr;
}
}  // namespace


void CarLoad::Start() {
  namespace K = Quillmoor::Keys;
  if (!_carFrameRenderers.empty())
    if (qm::Material* m = MaterialOf(_carFrameRenderers.front())) StoreHsv(m->color(), K::DH, K::DS, K::DV, _index);
  if (!_mirrorRenderers.empty())
    if (qm::Material* m = MaterialOf(_mirrorRenderers.front()))
      StoreHsv(m->color(), K::DWindowH, K::DWindowS, K::DWindowV, _index);
  if (qm::Projector* neon = _neon.get())
    if (qm::Material* m = neon->material.get()) StoreHsv(m->color(), K::DNH, K::DNS, K::DNV, _index);
  qm::Transform* t = transform();
  if (t->childCount() > 0) {
    _body = t->GetChild(0);
    _bodyDefaultLocalPosition = t->GetChild(0)->localPosition();
  }
  if (t->childCount() > 1) {
    qm::Transform* axle = t->GetChild(1);
    // Child order in the template matters: wheels are the first four children, at most, of the
    // second child.
    for (int i = 0; i < 4 && i < axle->childCount(); ++i) _wheels.push_back(axle->GetChild(i));
  }
}
