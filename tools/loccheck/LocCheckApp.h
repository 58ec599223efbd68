// The loccheck command line, callable from tests: arguments in, report lines out, exit code back.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace lf::loccheck {

// 0: no errors (warnings may be printed); 1: the table or the key uses have errors; 2: bad arguments or
// an input that cannot be read.
int RunLocCheck(std::span<const std::string> args, std::ostream& out);

}  // namespace lf::loccheck
