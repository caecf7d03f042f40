#pragma once
// WindowOffBanner: a marker placed on windows that are meant to be seen without the banner.
// It carries no behaviour of its own; its enable notification does nothing.

#include "platform/core/component.h"

namespace Quillmoor::Ads {

class WindowOffBanner final : public qm::Component {
  QM_COMPONENT(WindowOffBanner)

 public:
  template <class V>
  void Reflect(V&) {}
  void OnEnable() override {}
};

}  // namespace Quillmoor::Ads
