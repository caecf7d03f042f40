#include "ads/register_types.h"

#include "platform/core/registration.h"

// Each type's registration function comes from its QM_REGISTER_COMPONENT; no header of the
// types is needed here.
namespace Quillmoor::Menu::DailyReward {
QM_DECLARE_COMPONENT_REGISTRATION(AdBreak);
QM_DECLARE_COMPONENT_REGISTRATION(RewardCountdown);
}  // namespace Quillmoor::Menu::DailyReward
namespace Quillmoor::Ads {
QM_DECLARE_COMPONENT_REGISTRATION(AdInitializator);
QM_DECLARE_COMPONENT_REGISTRATION(BannerClearance);
QM_DECLARE_COMPONENT_REGISTRATION(ISController);
QM_DECLARE_COMPONENT_REGISTRATION(RewardedConstraint);
QM_DECLARE_COMPONENT_REGISTRATION(WindowOffBanner);
}  // namespace Quillmoor::Ads

namespace Quillmoor {

void RegisterAdsTypes() {
  Quillmoor::Menu::DailyReward::QmRegisterComponent_AdBreak();
  Quillmoor::Ads::QmRegisterComponent_AdInitializator();
  Quillmoor::Ads::QmRegisterComponent_BannerClearance();
  Quillmoor::Ads::QmRegisterComponent_ISController();
  Quillmoor::Menu::DailyReward::QmRegisterComponent_RewardCountdown();
  Quillmoor::Ads::QmRegisterComponent_RewardedConstraint();
  Quillmoor::Ads::QmRegisterComponent_WindowOffBanner();
}

}  // namespace Quillmoor
