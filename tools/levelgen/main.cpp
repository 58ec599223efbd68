// levelgen: writes a level file from a seed and a few knobs, or every level of a plan file.
//
//   levelgen --seed 7 --opponents 2 --neutrals 6 --types 0,1,2 --walls 2 --symmetry mirror --out l.json
//   levelgen --plan tools/levelgen/campaign_plan.json --out-dir data/levels
//
// Every knob of LevelGenParams is a flag: its member name in kebab case (playerBuildings is
// --player-buildings). Lists are comma separated (--types 0,1,3).
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LevelGenerator.h"

namespace {

// Builds one level from knob flags, or every level of a plan file, and writes the level text to
// files or standard output. Knob flags are gathered in a JSON object under their member names and
// then read into LevelGenParams as one record. Flags are parsed completely before any level is
// made, so a bad flag leaves no output behind. Exit status is 2 for bad flags or an unreadable
// plan, 1 when a level cannot be generated or written, and 0 otherwise.
const char* kUsage =
    "usage: levelgen [knobs] [--out FILE]          one level (standard output without --out)\n"
    "       levelgen --plan PLAN.json --out-dir DIR  every level of a plan\n"
    "knobs: --seed N --opponents 0..3 --player-buildings N --enemy-buildings N --neutrals N\n"
    "       --types 0,1,2,3 --special-share F --walls N --mystery N --flying N\n"
    "       --symmetry none|point|mirror --size small|medium|large --player-score N --enemy-score N\n"
    "       --neutral-min N --neutral-max N --max-score N --bot-min-time S --bot-max-time S\n"
    "       --opening-moves N --allow-takeover true|false --variation auto|yes|no --free-tower-spots N\n";

// Drops each dash and raises the character after it, so "player-buildings" gives
// "playerBuildings". Text without dashes comes back unchanged.
std::string CamelCase(const std::string& kebab) {
    std::string out;
    bool up = false;
    for (char c : kebab) {
        if (c == '-') {
            up = true;
            continue;
        }
        out += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        up = false;
    }
    return out;
}

// A flag's text as the JSON value a plan would hold.
lf::Json ValueOf(const std::string& text) {
    if (text == "true") return lf::Json(true);
    if (text == "false") return lf::Json(false);
    // The comma test comes before number parsing: "0,1,3" turns into an array of three numbers,
    // each piece converted by a recursive call.
    if (text.find(',') != std::string::npos) {
        lf::Json list = lf::Json::Array();
        size_t start = 0;
        // The bound is inclusive so that the piece after the last comma is taken too; the final
        // pass sets start to size + 1, which ends the loop.
        while (start <= text.size()) {
            const size_t end = std::min(text.find(',', start), text.size());
            list.Push(ValueOf(text.substr(start, end - start)));
            start = end + 1;
        }
        return list;
    }
    lf::JsonError err;  // not a number: the flag's text is a string
    // Only numbers are taken from the parser. Other text that happens to be valid JSON, such as
    // null, stays a string.
    if (auto parsed = lf::Json::Parse(text, "flag", &err); parsed && parsed->IsNumber()) return *parsed;
    return lf::Json(text);
}

// The result of creating the folders is not examined, because a missing folder makes the open fail
// and the stream test below reports it. Binary mode keeps line ends the same on every platform.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out, plan, outDir;
    lf::Json knobs = lf::Json::Object();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every flag other than help takes the next argument as its value, even one that starts
        // with a dash, so "--seed -5" works.
        if (a.rfind("--", 0) != 0 || i + 1 >= args.size()) {
            std::fprintf(stderr, "levelgen: %s needs a value\n%s", a.c_str(), kUsage);
            return 2;
        }
        const std::string value = args[++i];
        if (a == "--out")
            out = value;
        else if (a == "--plan")
            plan = value;
        else if (a == "--out-dir")
            outDir = value;
        else {
            const std::string name = CamelCase(a.substr(2));
            // The probe's values are never used. Visiting it only compares member names, so a knob
            // added to Visit is accepted here without further changes.
            lf::LevelGenParams probe;
            bool known = false;
            auto find = [&](const char* member, auto&) { known = known || name == member; };
            probe.Visit(find);
            if (!known) {
                std::fprintf(stderr, "levelgen: unknown flag %s\n%s", a.c_str(), kUsage);
                return 2;
            }
            knobs.Set(name, ValueOf(value));
        }
    }

    // A plan takes precedence: knob flags and --out given beside it have no effect.
    if (!plan.empty()) {
        lf::JsonError err;
        auto doc = lf::Json::ParseFile(plan, &err);
        if (!doc) {
            std::fprintf(stderr, "levelgen: %s\n", err.ToString().c_str());
            return 2;
        }
        std::string error;
        auto entries = lf::ReadLevelGenPlan(*doc, plan, &error);
        if (!entries) {
            std::fprintf(stderr, "levelgen: %s\n", error.c_str());
            return 2;
        }
        // A failing entry is reported and counted, and the loop goes on. With five entries and two
        // failures the summary says 3 written, 2 failed, and the exit status is 1.
        int failed = 0;
        for (const auto& e : *entries) {
            auto layout = lf::GenerateLevel(e.params, &error);
            const std::filesystem::path path = std::filesystem::path(outDir.empty() ? "." : outDir) / e.file;
            if (!layout) {
                std::fprintf(stderr, "levelgen: %s: %s\n", e.file.c_str(), error.c_str());
                ++failed;
            } else if (!WriteFile(path, lf::WriteLevelFile(*layout))) {
                std::fprintf(stderr, "levelgen: %s: cannot be written\n", path.string().c_str());
                ++failed;
            }
        }
        std::printf("levelgen: %zu levels written, %d failed\n", entries->size() - failed, failed);
        return failed ? 1 : 0;
    }

    lf::LevelGenParams params;
    lf::JsonReadRecord(knobs, params, "command line");
    std::string error;
    auto layout = lf::GenerateLevel(params, &error);
    if (!layout) {
        std::fprintf(stderr, "levelgen: %s\n", error.c_str());
        return 1;
    }
    const std::string text = lf::WriteLevelFile(*layout);
    // Messages go to standard error, so the redirected output holds nothing but the level text.
    if (out.empty()) {
        std::fputs(text.c_str(), stdout);
    } else if (!WriteFile(out, text)) {
        std::fprintf(stderr, "levelgen: %s: cannot be written\n", out.c_str());
        return 1;
    }
    return 0;
}
