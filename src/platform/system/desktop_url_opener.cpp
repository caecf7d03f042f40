/*
 * Supplies the platform's link opener: a new DesktopUrlOpener, owned by the caller.
 */
#include "platform/system/system.h"

namespace qm {

std::unique_ptr<UrlOpener> CreatePlatformUrlOpener() { return std::make_unique<DesktopUrlOpener>(); }

}  // namespace qm
