// Shared pieces of the fuzz targets: silent logs (a fuzzer runs millions of inputs) and a property
// check that stops the run with a message, so libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/Log.h"

namespace lf::fuzz {

inline void QuietLogs() {
    Log::SetStderrEnabled(false);
}

inline void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

}  // namespace lf::fuzz
