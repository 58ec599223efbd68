// lumenfall-prefs as a library: the commands of the save tool, run from an argument list, so tests can
// run them in their own process (and in forked children they kill).
//
//   lumenfall-prefs [--data-dir DIR] [--force] list | index | get KEY | set KEY TYPE VALUE | delete KEY
//                                              | clear | export [FILE] | import FILE
//
// Every command checks its whole input before it touches the store, and a command that fails changes
// nothing. Exit codes: 0 done, 1 refused (bad input, unknown key), 2 bad command line, 3 the store cannot
// be opened, read or written (it is left as it was).
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace lf {

// Runs one command; `args` are the words after the program name. Output goes to `out`, messages to `err`.
int RunPrefsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Test hook: called inside the import's transaction after each key is written, with the number written
// and the number to write. A test pauses here to kill the import half-way.
void SetPrefsImportProgressHook(std::function<void(size_t written, size_t total)> hook);

}  // namespace lf
