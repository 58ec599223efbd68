// Reporting of failed assertions (see Assert.h).
#include "platform/Assert.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/Log.h"

namespace lf::detail {

// Reports a failed assertion in one of two ways: AssertFailed logs the text, repeats it on stderr
// and aborts, while AssertLogged only logs it and returns to the caller.
void AssertFailed(const char* cond, const char* message, const char* file, int line) {
    const std::string text = fmt::format("{}:{}: assertion failed: {}: {}", file, line, cond, message);
    Log::Error(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    // Abort need not flush open streams, so the text is pushed out first.
    std::fflush(stderr);
    std::abort();
}

void AssertLogged(const char* cond, const char* message, const char* file, int line) {
    Log::Errorf("{}:{}: assertion failed: {}: {}", file, line, cond, message);
}

}  // namespace lf::detail
