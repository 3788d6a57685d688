#pragma once
// The one place that picks the coroutine header: the standard one, or the
// experimental one of older libc++ releases (the web build's toolchain).

#if __has_include(<coroutine>)
#include <coroutine>
namespace platform::co {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace platform::co
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
namespace platform::co {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace platform::co
#else
#error "no coroutine support in this toolchain"
#endif
