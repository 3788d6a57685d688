/*
 * Keeps the allocation count and hook flag in relaxed atomics, which order no other memory between
 * threads.
 */
#include "platform/core/alloc_stats.h"

#include <atomic>

namespace platform::AllocStats {

namespace {
// Constant-initialised, so allocations made by static constructors are counted too.
std::atomic<std::uint64_t> g_count{0};
std::atomic<bool> g_hooked{false};
}  // namespace

std::uint64_t Count() { return g_count.load(std::memory_order_relaxed); }
bool Hooked() { return g_hooked.load(std::memory_order_relaxed); }
void Record() { g_count.fetch_add(1, std::memory_order_relaxed); }
void MarkHooked() { g_hooked.store(true, std::memory_order_relaxed); }

}  // namespace platform::AllocStats
