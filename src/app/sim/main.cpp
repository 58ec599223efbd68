// lumenfall-sim: runs a level headless with the real game code at a fixed step and writes the final
// state (JSON) and the event stream (JSON lines). Same inputs, same bytes. Exit codes: 0 a finished run
// (whatever its result), 2 bad arguments, 3 a level, tuning or actions file that cannot be used.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/sim/SimOptions.h"
#include "app/sim/SimRun.h"
#include "platform/Log.h"

#include "app/sim/Campaign.h"
#include "app/sim/Tournament.h"
#include "app/sim/UiRun.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lf;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<SimOptions> opts = ParseSimOptions(args, &error);
    if (!opts) {
        if (error.empty()) {  // --help
            std::fputs(SimUsage(), stdout);
            return 0;
        }
        std::fprintf(stderr, "lumenfall-sim: %s (see lumenfall-sim --help)\n", error.c_str());
        return 2;
    }
    // The game's info lines would drown the output; warnings and errors still reach standard error.
    Log::SetStderrLevel(LogLevel::Warning);

    if (opts->campaign) {
        return RunCampaign(*opts);
    }
    if (opts->tournament) {
        return RunTournament(*opts);
    }

    SimResult result;
    const int code = opts->ui ? SimRunUi(*opts, result) : SimRunLevel(*opts, result);
    if (code != 0) {
        std::fprintf(stderr, "lumenfall-sim: %s\n", result.error.c_str());
        return code;
    }
    const std::string state = DumpSimState(result.state);
    if (opts->stateOut.empty()) {
        std::fwrite(state.data(), 1, state.size(), stdout);
    } else if (!WriteFile(opts->stateOut, state)) {
        std::fprintf(stderr, "lumenfall-sim: %s: the state cannot be written\n", opts->stateOut.c_str());
        return 3;
    }
    if (!opts->eventsOut.empty()) {
        std::string lines;
        for (const std::string& e : result.events) lines += e + "\n";
        if (!WriteFile(opts->eventsOut, lines)) {
            std::fprintf(stderr, "lumenfall-sim: %s: the events cannot be written\n",
                         opts->eventsOut.c_str());
            return 3;
        }
    }
    if (!opts->uiOut.empty() && !WriteFile(opts->uiOut, result.screens.Dump(2) + "\n")) {
        std::fprintf(stderr, "lumenfall-sim: %s: the screens cannot be written\n", opts->uiOut.c_str());
        return 3;
    }
    return 0;
}
