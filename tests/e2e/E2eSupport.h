// What the end-to-end tests share: where the simulator is, reading a file whole, running a command
// line for its exit code, and reading a file of one JSON value per line (the simulator's events).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace lf::e2e {

inline const std::string kSim = std::string(LF_BINARY_DIR) + "/src/app/lumenfall-sim";

// The whole file, or "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The exit code of a shell command line; -1 when it did not exit (a crash or a signal), so a program
// that died is never taken for one that succeeded.
inline int RunCommand(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One value per line of the file; lines that are not JSON are left out.
inline std::vector<Json> ReadJsonLines(const std::filesystem::path& p, const char* what = "events") {
    std::vector<Json> out;
    std::istringstream lines(ReadFile(p));
    for (std::string line; std::getline(lines, line);)
        if (auto j = Json::Parse(line, what)) out.push_back(*j);
    return out;
}

}  // namespace lf::e2e
