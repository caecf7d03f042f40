#pragma once
// Counts heap allocations made through operator new between Start and Stop (this test binary
// replaces the global operator new to do so).

namespace qm::test {
void StartCountingAllocations();
long StopCountingAllocations();
}  // namespace qm::test
