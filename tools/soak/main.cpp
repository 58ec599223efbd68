// soak: plays many random matches over the shipped levels and checks the board's invariants; prints a
// summary document and exits 1 when any match broke one (each failure carries a simulator command line
// that plays it again).
//
//   soak [--matches N] [--seed S] [--max-seconds T] [--jobs J] [--repeat-every K] [--check-every F]
//        [--only INDEX] [--data DIR] [--work DIR] [--out FILE]
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

#include "Soak.h"
#include "platform/Log.h"

namespace {

const char* kUsage =
    "usage: soak [--matches N] [--seed S] [--max-seconds T] [--jobs J] [--repeat-every K] [--check-every F]\n"
    "            [--only INDEX] [--data DIR] [--work DIR] [--out FILE]\n"
    "  --matches N       matches to play (200)\n"
    "  --seed S          seed of the run; a match's plan depends only on it and the match's index (1)\n"
    "  --max-seconds T   longest simulated time of a match, at least 10 (90)\n"
    "  --jobs J          processes sharing the matches (1)\n"
    "  --repeat-every K  every K-th match is played twice and must give the same bytes (20; 0: never)\n"
    "  --check-every F   frames between invariant checks during a match (30)\n"
    "  --only INDEX      play that match alone (to look at a failure)\n"
    "  --data DIR        the data folder whose levels are played (the game's by default)\n"
    "  --work DIR        folder for actions and tuning files; those of failed matches stay there\n"
    "  --out FILE        write the summary there too (it always goes to standard output)\n";

template <class T>
bool Number(const char* text, T& out) {
    const std::string s(text);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

}  // namespace

int main(int argc, char** argv) {
    lf::Log::SetStderrEnabled(false);  // bots and levels log a lot; the summary says what matters
    lf::SoakOptions opts;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        auto bad = [&] {
            std::fprintf(stderr, "soak: %s needs a valid value\n%s", a.c_str(), kUsage);
            return 2;
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!v) return bad();
        ++i;
        if (a == "--matches") {
            if (!Number(v, opts.matches) || opts.matches < 1 || opts.matches > 10000000) return bad();
        } else if (a == "--seed") {
            if (!Number(v, opts.seed)) return bad();
        } else if (a == "--max-seconds") {
            if (!Number(v, opts.maxSeconds) || !(opts.maxSeconds >= 10 && opts.maxSeconds <= 3600)) return bad();
        } else if (a == "--jobs") {
            if (!Number(v, opts.jobs) || opts.jobs < 1 || opts.jobs > 256) return bad();
        } else if (a == "--repeat-every") {
            if (!Number(v, opts.repeatEvery) || opts.repeatEvery < 0) return bad();
        } else if (a == "--check-every") {
            if (!Number(v, opts.checkEvery) || opts.checkEvery < 0) return bad();
        } else if (a == "--only") {
            int k = 0;
            if (!Number(v, k) || k < 0) return bad();
            opts.only = k;
        } else if (a == "--data") {
            opts.dataDir = v;
        } else if (a == "--work") {
            opts.workDir = v;
        } else if (a == "--out") {
            out = v;
        } else {
            std::fprintf(stderr, "soak: unknown argument %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    const lf::Json summary = lf::RunSoak(opts);
    const std::string text = summary.Dump(2) + "\n";
    std::fputs(text.c_str(), stdout);
    if (!out.empty()) std::ofstream(out) << text;
    return summary["failures"].empty() ? 0 : 1;
}
