/*
 * Replaces the global new and delete with malloc and free, and adds one to an atomic counter for
 * each request made while a flag is up. Starting a count clears the counter and raises the flag;
 * stopping lowers it and reads the total. With AddressSanitizer the replacements are left out.
 */
#include "alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements are malloc/free underneath; GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Constant-initialised, so a new that runs during static initialisation already finds the flag
// down.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

#ifndef __SANITIZE_ADDRESS__
namespace {
void* Allocate(std::size_t n) noexcept {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which operator new would take for exhausted memory and throw.
  return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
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
  // Cleared before the flag goes up; the other order could wipe out another thread's first counted
  // allocation.
  g_allocations = 0;
  g_counting = true;
}
long StopCountingAllocations() {
  g_counting = false;
  return g_allocations.load();
}
}  // namespace qm::test
