// Replaces the global allocation functions of the test binary to count allocations made while
// counting is on. Kept apart from the tests so no allocation is inlined next to its free.

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

#ifndef __SANITIZE_ADDRESS__
// The address sanitizer owns the allocation functions; its builds count nothing.
void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace qm::test {
bool CountingAllocations() {
#ifdef __SANITIZE_ADDRESS__
  return false;
#else
  return true;
#endif
}
void StartCountingAllocations() {
  g_allocations = 0;
  g_counting = true;
}
long StopCountingAllocations() {
  g_counting = false;
  return g_allocations.load();
}
}  // namespace qm::test
