/*
 * Hands out listener ids from 1, leaving 0 for empty tokens and member listeners.
 */
#include "platform/core/event.h"

namespace platform::detail {

std::uint64_t NextListenerId() {
    static std::uint64_t next = 0;
    return ++next;
}

}  // namespace platform::detail
