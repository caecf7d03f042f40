#pragma once
// Counts heap allocations of a test binary, for tests that pin "a steady frame allocates
// nothing". Linking qm_test_alloc replaces the global allocation functions (every form, so
// libraries that use nothrow or array forms stay matched). Sanitizer builds own those
// functions: there nothing is counted and CountingAllocations() is false — tests skip.

namespace qm::test {
bool CountingAllocations();
void StartCountingAllocations();
// Allocations since the start; counting stops.
long StopCountingAllocations();
}  // namespace qm::test
