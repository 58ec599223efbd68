// C++20 coroutines as <coroutine> names them, also on standard libraries that still ship them only as
// <experimental/coroutine> (libc++ 13, used by the browser build's compiler).
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
