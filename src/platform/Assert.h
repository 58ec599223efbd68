// Programmer errors: a null that cannot be, a lifecycle call out of order, an engine object used wrongly.
// LF_ASSERT(cond, "message naming the fix") stops the developer build at once (with the file, line and the
// message) and, in a release build, logs the message as an error and lets the caller go on. Game rules
// that can fail in play (a bad level file, a missing optional object) log and go on instead; they are
// not assertions.
#pragma once

namespace lf::detail {
[[noreturn]] void AssertFailed(const char* cond, const char* message, const char* file, int line);
void AssertLogged(const char* cond, const char* message, const char* file, int line);
}  // namespace lf::detail

#if defined(LF_ASSERTS_FATAL)
#define LF_ASSERT(cond, message) \
    ((cond) ? static_cast<void>(0) : ::lf::detail::AssertFailed(#cond, message, __FILE__, __LINE__))
#else
#define LF_ASSERT(cond, message) \
    ((cond) ? static_cast<void>(0) : ::lf::detail::AssertLogged(#cond, message, __FILE__, __LINE__))
#endif
