#include "platform/core/event.h"

namespace qm::EventLists {
namespace {
std::atomic<Retired*> g_retired{nullptr};
}

void Retire(Retired* node) {
  Retired* head = g_retired.load(std::memory_order_relaxed);
  do {
    node->next = head;
  } while (!g_retired.compare_exchange_weak(head, node, std::memory_order_release, std::memory_order_relaxed));
}

void ReclaimRetired() {
  Retired* n = g_retired.exchange(nullptr, std::memory_order_acquire);
  while (n) {
    Retired* next = n->next;
    delete n;
    n = next;
  }
}
}  // namespace qm::EventLists

namespace qm::EventLists {
namespace {
// Lists retired after the last frame are freed at exit (keeps leak checkers quiet).
struct ReclaimAtExit {
  ~ReclaimAtExit() { ReclaimRetired(); }
} g_reclaimAtExit;
}  // namespace
}  // namespace qm::EventLists
