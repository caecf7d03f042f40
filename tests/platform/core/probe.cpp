#include "probe.h"

#include "platform/core/registration.h"

namespace qm::test {
std::vector<std::string>& Journal::Lines() {
  static std::vector<std::string> lines;
  return lines;
}
QM_REGISTER_TEST_COMPONENT(Probe);
}  // namespace qm::test
