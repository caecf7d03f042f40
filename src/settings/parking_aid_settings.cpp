/*
 * Fills the two toggles from their stored switches at the start, and writes a toggle's state back
 * to its own key when the matching setter is called.
 */
#include "settings/parking_aid_settings.h"

#include "game/keys.h"
#include "platform/core/registration.h"
#include "platform/ui/widgets.h"

namespace Quillmoor {

namespace {
// A missing toggle is stored as 0, the same as one that is off.
void Store(const Keys::IntKey& key, const qm::Ref<qm::Toggle>& t) {
  Keys::Set(key, t.get() && t->isOn() ? Keys::kSwitchOn : 0);
}
}  // namespace

void ParkingAidSettings::Start() {
  // Shown as stored, without echoing the change back into the store.
  if (qm::Toggle* t = sensorsToggle.get()) t->SetIsOnWithoutNotify(Keys::SwitchOn(Keys::kParkingSensors));
  if (qm::Toggle* t = rearViewToggle.get()) t->SetIsOnWithoutNotify(Keys::SwitchOn(Keys::kRearViewCamera));
}

void ParkingAidSettings::Set_ParkingSensors() { Store(Keys::kParkingSensors, sensorsToggle); }
void ParkingAidSettings::Set_RearViewCamera() { Store(Keys::kRearViewCamera, rearViewToggle); }

QM_REGISTER_COMPONENT(ParkingAidSettings);

}  // namespace Quillmoor
