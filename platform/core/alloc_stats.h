#pragma once
// Heap-allocation counter. The counting operator new lives in alloc_hook.cpp, which
// only the runner and the benchmarks link; elsewhere Hooked() is false.

#include <cstdint>

namespace platform::AllocStats {

// Allocations made through operator new since start-up (all threads).
std::uint64_t Count();
// Whether the counting hook is linked into this program.
bool Hooked();

// Internal: called by the hook.
void Record();
void MarkHooked();

}  // namespace platform::AllocStats
