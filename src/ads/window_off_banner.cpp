/*
 * Registers the marker component, which needs no other code here.
 */
#include "ads/window_off_banner.h"

#include "platform/core/registration.h"

namespace Quillmoor::Ads {

QM_REGISTER_COMPONENT(WindowOffBanner);

}  // namespace Quillmoor::Ads
