/*
 * Registers the probe component and appends bound calls to an event, finding each method by name
 * in the probe's type.
 */
#include "ui_fixture.h"

#include "platform/core/registration.h"

namespace qm::test {

QM_REGISTER_TEST_COMPONENT(UiProbe);

void Bind(SceneEvent& event, UiProbe* probe, const char* method, bool dynamic) {
  BoundCall c;
  c.target = Ref<UiProbe>(probe);
  c.method = UiProbe::StaticType().FindMethod(method);
  c.dynamic = dynamic;
  // An unknown name returns here, before the push, so the event never holds a call without a
  // method.
  ASSERT_NE(c.method, nullptr) << method;
  event.calls.push_back(c);
}

}  // namespace qm::test
