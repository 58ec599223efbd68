// Heap allocations made by a benchmark program, counted by replacements of the global allocation
// functions (Allocations.cpp, linked into every benchmark): read the count before and after the code a
// benchmark measures.
#pragma once

#include <cstdint>

namespace lf::bench {

uint64_t Allocations();

}  // namespace lf::bench
