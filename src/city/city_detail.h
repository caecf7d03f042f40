#pragma once
// Far city pieces drawn simple: the detail parts of buildings and street furniture (window
// bands, shop fronts, awnings, roof units, lamp heads...) are drawn only within
// `_detailDistance` metres of the main camera; beyond it a building is its body and roof.
// Checked every `_interval` seconds (not per frame), over the renderers found under
// "City-Maker" when the city was built. "_LightV" glows are left to the day/night look.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace qm {
class MeshRenderer;
class Transform;
}  // namespace qm

namespace Gridwell {

class CityDetail final : public qm::Behaviour {
  QM_COMPONENT(CityDetail)

 public:
  float _detailDistance = 260.0f;
  float _interval = 0.5f;
  std::vector<std::string> _detailNames{"Windows", "TopWindows", "ShopFront", "Awning", "RoofUnit",
                                        "Arm",     "Head",       "Trunk",     "Crown",  "RoadMark",
                                        "RoadMarkRev", "CentreLine", "Kerb"};

  // Collects the detail renderers of the current city (also done when the city changes).
  void Collect();
  // Shows or hides each detail against a viewer position.
  void Apply(qm::Vector3 viewer);
  std::size_t detailCount() const { return items_.size(); }

  void Update() override;

  template <class V>
  void Reflect(V& v) {
    v.Field("_detailDistance", _detailDistance);
    v.Field("_interval", _interval);
    v.Field("_detailNames", _detailNames);
    v.Method("Collect", &CityDetail::Collect);
  }

 private:
  struct Item {
    qm::Ref<qm::MeshRenderer> renderer;
    qm::Vector3 anchor;  // where the piece stands (its building or lamp), world
    bool shown = true;
  };
  std::vector<Item> items_;
  qm::Ref<qm::GameObject> city_;
  int cityChildren_ = -1;
  float next_ = 0;
};

}  // namespace Gridwell
