/*
 * Switches the named detail renderers under the first active "City-Maker" on or off by their
 * distance from the main camera. At each timed check Update collects them anew if the city has
 * gone or its number of direct children has changed, and Apply then touches only those whose state
 * must flip.
 */
#include "city/city_detail.h"

#include <algorithm>

#include "platform/core/gameobject.h"
#include "platform/core/registration.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"

namespace Gridwell {

void CityDetail::Collect() {
  items_.clear();
  city_ = nullptr;
  for (qm::GameObject* go : qm::World::Current().AllObjects())
    if (go->name() == "City-Maker" && go->activeInHierarchy() && !go->destroyPending()) {
      city_ = go;
      break;
    }
  qm::GameObject* city = city_.get();
  cityChildren_ = city ? city->transform()->childCount() : -1;
  if (!city) return;
  for (qm::MeshRenderer* r : city->GetComponentsInChildren<qm::MeshRenderer>(true)) {
    const std::string& n = r->gameObject()->name();
    if (std::find(_detailNames.begin(), _detailNames.end(), n) == _detailNames.end()) continue;
    // The piece a detail belongs to: its parent (a building root, a lamp), else itself.
    qm::Transform* t = r->transform();
    qm::Transform* anchor = t->parent() ? t->parent() : t;
    // The renderer's real state is stored, so the first Apply also corrects one that starts out
    // disabled.
    items_.push_back({r, anchor->position(), r->enabled()});
  }
}

void CityDetail::Apply(qm::Vector3 viewer) {
  const float limit = _detailDistance * _detailDistance;
  for (Item& item : items_) {
    const qm::Vector3 d = item.anchor - viewer;
    // Height is ignored and squares are compared: with the default 260 m, a piece 100 m and 240 m
    // off gives 10000 + 57600 = 67600, exactly the limit, and is still shown.
    const bool show = d.x * d.x + d.z * d.z <= limit;
    if (show == item.shown) continue;
    if (qm::MeshRenderer* r = item.renderer.get()) r->SetEnabled(show);
    item.shown = show;
  }
}

void CityDetail::Update() {
  if (qm::Time::time() < next_) return;
  next_ = qm::Time::time() + _interval;
  qm::GameObject* city = city_.get();
  if (!city || city->destroyPending() || city->transform()->childCount() != cityChildren_) Collect();
  if (qm::Camera* cam = qm::Camera::main()) Apply(cam->transform()->position());
}

QM_REGISTER_COMPONENT(CityDetail);

}  // namespace Gridwell
