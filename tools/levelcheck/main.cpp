// levelcheck: validates every level of every shipped catalogue and measures how hard each one is.
//
//   levelcheck                          every rule, then every level played by the autoplay player
//   levelcheck --invariants-only        rules only (fast, for CI)
//   levelcheck --sample 6 --seeds 3     6 levels spread over the catalogues, 3 seeds each
//   levelcheck --markdown docs/levels.md
//   levelcheck some/level.json …        only these files (played as campaign levels)
//
// A broken rule prints "<file>: <rule>: <detail>" and makes the exit code 1; bad arguments give 2.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "LevelChecks.h"
#include "levels/LevelCohortCategory.h"
#include "levels/LevelJsonCategory.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace {

const char* kUsage =
    "usage: levelcheck [--data DIR] [--invariants-only] [--sample N] [--seeds K] [--seconds T]\n"
    "                  [--min-win-rate F] [--variation] [--models LIST] [--jobs N] [--lessons PLAN]\n"
    "                  [--markdown OUT] [LEVEL_FILE …]\n"
    "--models LIST: the player models, comma separated, of newcomer, regular, expert, or all (default\n"
    "expert). --min-win-rate is the expert's floor. --jobs N: plays in N processes (default 1).\n"
    "--lessons PLAN: a levelgen plan whose entries' \"lesson\" members say what each level teaches.\n"
    "--variation: also play every campaign level that allows it with its owners shuffled (a replay\n"
    "past the catalogue's end) and show that win rate.\n"
    "LEVEL_FILE …: check these files instead of the catalogues, played in --mode campaign|battle|daily\n"
    "(default campaign) at --level-number N (default 10), with --catalogue NAME (a file of\n"
    "data/catalogues) as the game flow's catalogue (default: the shipped choice).\n";

// The return after the switch serves a value that is none of the enumerators.
const char* ModeName(lf::EGameMode m) {
    switch (m) {
        case lf::EGameMode::CAMPAIGN:
            return "campaign";
        case lf::EGameMode::BATTLE:
            return "battle";
        case lf::EGameMode::DAILY_CHALLENGE:
            return "daily";
    }
    return "?";
}

// An empty optional means the file did not open, which keeps an unreadable file apart from an
// empty one.
std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// One line of the report: a catalogue entry with its figures. Both lists of stats are indexed by
// the position of the model in --models. The shuffled list stays empty when the entry has no
// shuffled replay.
struct Row {
    lf::CatalogueEntry entry;
    int buildings = 0, opponents = 0;
    std::vector<lf::LevelPlayStats> stats;  // per model, in the order of --models
    // The win rate the expert must reach: 1.0 for the built-in level, the --min-win-rate value for
    // the others.
    double required = 0;
    std::vector<lf::LevelPlayStats> shuffled;  // --variation: the replay past the catalogue's end (per model)
};

// One level played by one model over every seed.
struct Play {
    // Points to a text owned by main's map of texts, which must stay alive and keep this entry
    // until the plays have run.
    const std::string* text;
    std::string name;
    lf::EGameMode mode;
    int levelNumber;
    // Not owned. Null stands for the shipped catalogues, as in PlayLevel.
    const lf::LevelCohortCategory* cohort;
    lf::AutoplayModel model;
    lf::LevelPlayStats stats;
};

// Plays in the calling process and leaves the result in the play itself. Both the single-process
// path and the child processes go through here.
void RunOne(Play& p, int seeds, double seconds) {
    p.stats = lf::PlayLevel(*p.text, p.name, p.mode, p.levelNumber, seeds, seconds, p.cohort, p.model);
}

// Runs the plays, in `jobs` child processes when more than one: each child plays every jobs-th play and
// sends back one line per play. The engine is one per process, so processes are how plays run side by side.
void RunPlays(std::vector<Play>& plays, int seeds, double seconds, int jobs) {
    // Never more processes than plays, and never fewer than one. With no plays this gives 1 and
    // the loop below does nothing.
    jobs = std::max(1, std::min<int>(jobs, static_cast<int>(plays.size())));
    if (jobs == 1) {
        for (Play& p : plays) RunOne(p, seeds, seconds);
        return;
    }
    // A fork copies whatever still waits in the output buffers. Emptying them first keeps a child
    // from holding, and perhaps printing, text the parent prints too.
    std::fflush(stdout);
    std::fflush(stderr);
    struct Child {
        pid_t pid;
        int fd;
    };
    std::vector<Child> children;
    for (int w = 0; w < jobs; ++w) {
        int fds[2];
        // Running out of pipes or processes is not fatal: the loop stops, the children already
        // started are still read, and the plays of the others run at the end of this function.
        if (pipe(fds) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            // The child only writes. It leaves through _exit, so it never returns into main's
            // code.
            close(fds[0]);
            std::string out;
            // Hands out the plays by stride, so no work list has to be sent. With 3 jobs and 8
            // plays, worker 1 takes plays 1, 4 and 7. Neighbouring entries, often of similar
            // length, are thereby spread over the workers.
            for (size_t i = w; i < plays.size(); i += jobs) {
                RunOne(plays[i], seeds, seconds);
                const lf::LevelPlayStats& st = plays[i].stats;
                std::string problem = st.problem;
                // The protocol is one line per play, so a line break inside the problem text would
                // split the record.
                std::replace(problem.begin(), problem.end(), '\n', ' ');
                // 17 significant digits bring a double back unchanged, so the figures do not
                // depend on --jobs. The problem text comes last because it may contain spaces, and
                // the index comes first so that the parent can place the record.
                out += fmt::format("{} {} {} {} {} {:.17g} {:.17g} {}\n", i, st.runs, st.wins, st.losses,
                                   st.unfinished, st.medianTime, st.medianCaptures, problem);
            }
            // A pipe may take fewer bytes than offered, hence the loop. The child sends only after
            // its last play, so when it has to wait for the parent to read, no play is held up.
            for (size_t done = 0; done < out.size();) {
                const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
                if (n <= 0) _exit(1);
                done += static_cast<size_t>(n);
            }
            close(fds[1]);
            // Ends the child without running the exit handlers and static destructors copied from
            // the parent, which belong to the parent's own shutdown.
            _exit(0);
        }
        // The parent must close its copy of the write end at once. While any copy is open the read
        // below never sees the end of the data, and the next child would inherit this one too.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            break;
        }
        children.push_back({pid, fds[0]});
    }
    std::vector<bool> got(plays.size(), false);
    // Children are read one after another. A child that finishes earlier waits in its write or
    // leaves its data in the pipe, so the order costs no results.
    for (const Child& c : children) {
        std::string in;
        char buf[4096];
        // Reads to the end of the data before waitpid. The other way round, a child blocked on a
        // full pipe and a parent waiting for its exit would wait for each other forever.
        for (ssize_t n; (n = read(c.fd, buf, sizeof buf)) > 0;) in.append(buf, static_cast<size_t>(n));
        close(c.fd);
        int status = 0;
        // Collects the ended child so that it does not linger as a zombie. The status is not
        // looked at: whether a play's line arrived decides if it must run again.
        waitpid(c.pid, &status, 0);
        std::istringstream lines(in);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream f(line);
            size_t i = 0;
            lf::LevelPlayStats st;
            f >> i >> st.runs >> st.wins >> st.losses >> st.unfinished >> st.medianTime >> st.medianCaptures;
            // Takes the rest of the line, spaces included. The one space that separated it from
            // the last number is then removed, so a play without a problem gets an empty string
            // again.
            std::getline(f, st.problem);
            if (!st.problem.empty() && st.problem.front() == ' ') st.problem.erase(0, 1);
            // The comma joins both assignments under the one condition, so got is set only
            // together with the stats. The bound keeps a bad index from writing outside the list.
            if (i < plays.size()) plays[i].stats = st, got[i] = true;
        }
    }
    // A play whose process failed (or could not start) runs here.
    for (size_t i = 0; i < plays.size(); ++i)
        if (!got[i]) RunOne(plays[i], seeds, seconds);
}

// The campaign's difficulty targets, read on the control catalogue's list (the built-in first level
// counts as the first level a player meets): what was met and what was not.
std::string TargetReport(const std::vector<Row>& rows, const std::vector<lf::AutoplayModel>& models) {
    // Finds which entry of a row's stats belongs to a model. -1 means the model was not played,
    // and the targets for it are then left out of the report.
    auto column = [&](lf::AutoplayModel m) -> int {
        for (size_t i = 0; i < models.size(); ++i)
            if (models[i] == m) return static_cast<int>(i);
        return -1;
    };
    std::vector<const Row*> campaign;  // index 0: the built-in level; then level number n at index n
    // Two passes, because the built-in level must stand in front of the list wherever its row is.
    // The pointers lead into rows, which must not change while the report is made.
    for (const Row& r : rows)
        if (r.entry.list == "Level_0") campaign.insert(campaign.begin(), &r);
    for (const Row& r : rows)
        if (r.entry.catalogue == "control.json" && r.entry.list == "levelDatas") campaign.push_back(&r);
    // Without the built-in level and at least one row of the control list there is nothing to
    // judge. Runs on LEVEL_FILE arguments end here, as their list is named "file", and the report
    // is empty.
    if (campaign.size() < 2 || campaign.front()->entry.list != "Level_0") return {};
    std::string out =
        "## Targets\n\nRead on control.json's campaign list; level 0 is the built-in first level.\n\n";
    auto line = [&](bool met, const std::string& what, const std::string& detail) {
        out += fmt::format("- {}: {}{}\n", met ? "met" : "NOT met", what,
                           detail.empty() ? "" : " (" + detail + ")");
    };
    // Returns the levels below the floor as text, so an empty result means the target is met; the
    // callers use it both as verdict and as detail. A campaign shorter than the range is judged on
    // the levels it has. The 1e-9 keeps rounding from failing a rate that equals the floor, such
    // as 9 wins in 10 against 0.9.
    auto levels = [&](int col, int from, int to, double floor) {
        std::string below;
        for (int n = from; n <= to && n < static_cast<int>(campaign.size()); ++n)
            if (campaign[n]->stats[col].WinRate() + 1e-9 < floor)
                below += fmt::format("{}{} at {:.0f} %", below.empty() ? "" : ", ", n,
                                     100 * campaign[n]->stats[col].WinRate());
        return below;
    };
    const int last = static_cast<int>(campaign.size()) - 1;
    if (int c = column(lf::AutoplayModel::NEWCOMER); c >= 0) {
        std::string below = levels(c, 0, 10, 0.9);
        line(below.empty(), "the newcomer wins each of levels 0-10 at least 90 % of the time",
             below.empty() ? "" : "below: " + below);
        below = levels(c, 11, 20, 0.75);
        line(below.empty(), "the newcomer wins each of levels 11-20 at least 75 % of the time",
             below.empty() ? "" : "below: " + below);
    }
    if (int c = column(lf::AutoplayModel::REGULAR); c >= 0) {
        std::string cliffs;
        // Starts at 1 and stops before the last level, so both neighbours exist.
        for (int n = 1; n < last; ++n) {
            const double w = campaign[n]->stats[c].WinRate();
            // The dip must exceed 20 points on both sides. A level at 40 % between 80 % and 70 %
            // is a cliff, since 60 is below both; at 50 % it is not, since 70 is not below 70. The
            // 1e-9 keeps a difference of exactly 20 points from counting through rounding.
            if (w + 0.2 < campaign[n - 1]->stats[c].WinRate() - 1e-9 &&
                w + 0.2 < campaign[n + 1]->stats[c].WinRate() - 1e-9)
                cliffs += fmt::format("{}{} at {:.0f} %", cliffs.empty() ? "" : ", ", n, 100 * w);
        }
        line(cliffs.empty(), "no level is more than 20 points below both neighbours for the regular player",
             cliffs.empty() ? "" : "cliffs: " + cliffs);
        std::string blocks;
        // Blocks start at level 1, so the built-in level is left out. With 23 as the last level
        // they are 1-10, 11-20 and 21-23, and the mean divides by the levels really in the block.
        for (int b = 1; b <= last; b += 10) {
            double sum = 0;
            int n = 0;
            for (int k = b; k < b + 10 && k <= last; ++k) sum += campaign[k]->stats[c].WinRate(), ++n;
            blocks += fmt::format("{}{:.0f}", blocks.empty() ? "" : ", ", 100 * sum / n);
        }
        out += "- the regular player's mean win rate per block of ten campaign levels (%): " + blocks + "\n";
    }
    // The 80 % used here is a fixed target of the report and sets no exit code; the floor that
    // breaks a rule is the row's required rate, checked in main.
    if (int c = column(lf::AutoplayModel::EXPERT); c >= 0) {
        line(levels(c, 0, last, 0.8).empty(), "the expert wins each campaign level at least 80 % of the time",
             levels(c, 0, last, 0.8).empty() ? "" : "below: " + levels(c, 0, last, 0.8));
        // The other shipped levels, once each (a campaign level listed elsewhere is played at another level
        // number there, and past that catalogue's end its owners are shuffled).
        std::set<std::string> seen;
        std::string below;
        for (const Row& r : rows) {
            // A play that completed no run has a win rate of 0 only because there is nothing to
            // divide, so it is not listed as a hard level.
            if (r.stats[c].runs == 0 || r.stats[c].WinRate() + 1e-9 >= 0.8) continue;
            // Compares addresses, not names: a campaign level that another catalogue lists has a
            // row of its own and may still appear here.
            const bool inCampaign = std::find(campaign.begin(), campaign.end(), &r) != campaign.end();
            if (inCampaign) continue;
            const std::string what =
                fmt::format("{} at {:.0f} %{}", r.entry.level, 100 * r.stats[c].WinRate(),
                            r.entry.mode == lf::EGameMode::CAMPAIGN
                                ? fmt::format(" (as level {} of {})", r.entry.levelNumber, r.entry.catalogue)
                                : "");
            // The key is level and mode, so a level listed by several catalogues appears once,
            // with the number and catalogue of the first of its rows below the floor.
            if (seen.insert(r.entry.level + "/" + std::to_string(static_cast<int>(r.entry.mode))).second)
                below += (below.empty() ? "" : ", ") + what;
        }
        out += "- other shipped levels the expert wins less than 80 % of the time: " +
               (below.empty() ? std::string("none") : below) + "\n";
    }
    return out + "\n";
}

}  // namespace

// Runs in stages that build on each other: read the arguments, collect the entries, check each
// level file, play the levels that passed, then write the tables. Broken rules from all stages
// gather in one list, which is printed at the end and decides between exit code 0 and 1.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::vector<std::string> args(argv + 1, argv + argc);
    fs::path dataDir = lf::Resources::DataDir();
    bool invariantsOnly = false, variation = false;
    int sample = 0, seeds = 5;
    double seconds = 300, minWinRate = 0.6;
    std::string markdown;
    std::vector<std::string> files;
    int fileLevelNumber = 10;
    std::string fileCatalogue;  // --catalogue: the game flow's catalogue for LEVEL_FILE runs
    std::vector<lf::AutoplayModel> models{lf::AutoplayModel::EXPERT};
    int jobs = 1;
    std::string lessonsPlan;
    lf::EGameMode fileMode = lf::EGameMode::CAMPAIGN;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it. When there is none it gives nothing, the
        // branch's condition fails, and since no other branch matches the name the option is
        // reported as a bad argument.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        std::optional<std::string> v;
        // The number conversions throw on text that is not a number or is out of range. Unknown
        // modes and models throw on purpose, so that all unusable values end in the same message
        // and code 2.
        try {
            if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (a == "--invariants-only") {
                invariantsOnly = true;
            } else if (a == "--variation") {
                variation = true;
            } else if (a == "--data" && (v = value())) {
                dataDir = *v;
            } else if (a == "--sample" && (v = value())) {
                sample = std::stoi(*v);
            } else if (a == "--seeds" && (v = value())) {
                // At least one seed, so that each level is played and the rates have a run to
                // divide by.
                seeds = std::max(1, std::stoi(*v));
            } else if (a == "--seconds" && (v = value())) {
                seconds = std::stod(*v);
            } else if (a == "--min-win-rate" && (v = value())) {
                minWinRate = std::stod(*v);
            } else if (a == "--level-number" && (v = value())) {
                fileLevelNumber = std::stoi(*v);
            } else if (a == "--catalogue" && (v = value())) {
                fileCatalogue = *v;
            } else if (a == "--mode" && (v = value())) {
                if (*v == "campaign")
                    fileMode = lf::EGameMode::CAMPAIGN;
                else if (*v == "battle")
                    fileMode = lf::EGameMode::BATTLE;
                else if (*v == "daily")
                    fileMode = lf::EGameMode::DAILY_CHALLENGE;
                else
                    throw std::invalid_argument("mode");
            } else if (a == "--models" && (v = value())) {
                models.clear();
                // Written out as the full list, so "all" goes through the same parsing as names
                // typed by hand.
                if (*v == "all") *v = "newcomer,regular,expert";
                std::istringstream list(*v);
                for (std::string name; std::getline(list, name, ',');) {
                    lf::AutoplayModel m;
                    if (!lf::ParseAutoplayModel(name, m)) throw std::invalid_argument("model");
                    // A name given twice is kept once. The order typed here is the order of the
                    // stats in each row and of the columns in the tables.
                    if (std::find(models.begin(), models.end(), m) == models.end()) models.push_back(m);
                }
                if (models.empty()) throw std::invalid_argument("model");
            } else if (a == "--jobs" && (v = value())) {
                jobs = std::max(1, std::stoi(*v));
            } else if (a == "--lessons" && (v = value())) {
                lessonsPlan = *v;
            } else if (a == "--markdown" && (v = value())) {
                markdown = *v;
            } else if (a.rfind("--", 0) == 0) {
                std::fprintf(stderr, "levelcheck: bad argument %s\n%s", a.c_str(), kUsage);
                return 2;
            } else {
                files.push_back(a);
            }
        } catch (const std::exception&) {
            std::fprintf(
                stderr,
                "levelcheck: %s needs a number (or campaign|battle|daily, or newcomer,regular,expert)\n%s",
                a.c_str(), kUsage);
            return 2;
        }
    }
    // What the first campaign levels teach, from the plan they were made with (in plan order).
    std::vector<std::pair<std::string, std::string>> lessons;
    // The plan is read before any level is checked, so a wrong path fails at once and not after a
    // long series of plays.
    if (!lessonsPlan.empty()) {
        lf::JsonError err;
        auto plan = lf::Json::ParseFile(lessonsPlan, &err);
        if (!plan || !(*plan)["levels"].IsArray()) {
            std::fprintf(stderr, "levelcheck: %s: not a levelgen plan\n", lessonsPlan.c_str());
            return 2;
        }
        for (const lf::Json& e : (*plan)["levels"].Items())
            if (e["lesson"].IsString() && !e["lesson"].AsString().empty())
                lessons.emplace_back(e["file"].AsString(), e["lesson"].AsString());
    }
    // The game's own logging would drown the report; only errors get through.
    lf::Log::SetStderrLevel(lf::LogLevel::Error);

    std::vector<lf::LevelIssue> issues;
    std::vector<lf::CatalogueEntry> entries;
    // Keyed by level name, so a level listed by several catalogues is read and checked once.
    std::map<std::string, fs::path> pathOf;  // level name -> file
    if (files.empty()) {
        entries = lf::ReadCatalogues(dataDir, issues);
        for (const auto& e : entries) pathOf[e.level] = dataDir / "levels" / e.level;
        // The built-in first level: played at once by a fresh install, so it must never be lost.
        if (fs::exists(dataDir / "levels" / "Level_0.json")) {
            // Put in front so that it gets the first row. The list name "Level_0" marks it from
            // here on: it selects the required rate of 1.0, the idle check and the first place in
            // TargetReport.
            entries.insert(entries.begin(), lf::CatalogueEntry{"(built-in)", "Level_0", 0, "Level_0.json",
                                                               lf::EGameMode::CAMPAIGN, 0});
            pathOf["Level_0.json"] = dataDir / "levels" / "Level_0.json";
        }
    } else {
        int n = 0;
        for (const std::string& f : files) {
            entries.push_back(
                lf::CatalogueEntry{"(command line)", "file", n++, f, fileMode, fileLevelNumber});
            // The path is used as typed, relative to the working directory and not to the data
            // folder.
            pathOf[f] = f;
        }
    }

    // Every distinct level file: the document rules, then the rules of the built scene.
    std::map<std::string, std::string> texts;
    std::map<std::string, std::pair<int, int>> shape;  // buildings, opponents
    std::set<std::string> shuffles;                    // documents with isVariationPossible
    for (const auto& [name, path] : pathOf) {
        auto text = ReadFile(path);
        if (!text) {
            issues.push_back({name, "missing-level", "the file cannot be read"});
            continue;
        }
        auto found = lf::CheckLevelText(*text, name);
        // The scene is built only for a document that passed the text rules, so one fault is not
        // reported a second time as an engine problem.
        if (found.empty()) found = lf::CheckLevelInEngine(*text, name);
        // Only levels without a broken rule enter texts, and the selection below takes only
        // entries found there. A level that broke a rule is therefore reported but not played.
        if (found.empty()) {
            texts[name] = *text;
            // The checks return only their issues, so the document is parsed once more for the
            // figures the table shows.
            if (auto layout = lf::LevelLayout::Parse(*text, name)) {
                shape[name] = {static_cast<int>(layout->buildings.size()),
                               static_cast<int>(layout->bots.size())};
                if (layout->isVariationPossible) shuffles.insert(name);
            }
        }
        issues.insert(issues.end(), found.begin(), found.end());
    }
    std::printf("levelcheck: %zu level files in %zu catalogue entries, %zu broken rules\n", pathOf.size(),
                entries.size(), issues.size());

    std::vector<Row> rows;
    if (!invariantsOnly) {
        std::vector<size_t> pick;
        // Keeps positions in entries, in catalogue order, which is also the order of the rows
        // later.
        for (size_t i = 0; i < entries.size(); ++i)
            if (texts.count(entries[i].level)) pick.push_back(i);
        // A sample of 0, or one at least as large as the selection, plays all of them.
        if (sample > 0 && static_cast<size_t>(sample) < pick.size()) {
            std::vector<size_t> spread;
            // Spaces the picks evenly from the first to the last. With 100 entries and a sample of
            // 6, k * 99 / 5 gives 0, 19, 39, 59, 79 and 99. A sample of 1 takes the first entry,
            // because sample - 1 would divide by zero.
            for (int k = 0; k < sample; ++k)
                spread.push_back(pick[sample == 1 ? 0 : k * (pick.size() - 1) / (sample - 1)]);
            pick = spread;
        }
        // The game flow plays each entry with its own catalogue, as the game would: a variation level is
        // shuffled only past that catalogue's end. (Only for the game's data folder: the catalogue loader
        // reads from there.)
        std::error_code ec;
        // Compares the folders themselves, so two spellings of one path count as equal. With an
        // error code a failed comparison gives false instead of throwing.
        const bool gameData = fs::equivalent(dataDir, lf::Resources::DataDir(), ec);
        // Owns the loaded catalogues. The plays hold plain pointers into it, so it must live until
        // RunPlays has returned.
        std::map<std::string, std::shared_ptr<lf::LevelCohortCategory>> cohortOf;
        auto cohortFor = [&](const lf::CatalogueEntry& e) -> const lf::LevelCohortCategory* {
            std::string name = e.catalogue == "(command line)" ? fileCatalogue : e.catalogue;
            if (!gameData || name.empty() || name == "(built-in)") return nullptr;
            auto& c = cohortOf[name];
            // Loaded on first use and then shared by all entries of that catalogue. A catalogue
            // that does not load is reset to null, which makes its plays use the shipped choice.
            if (!c) {
                c = std::make_shared<lf::LevelCohortCategory>();
                auto category = lf::LevelJsonCategory::LoadFile("catalogues/" + name);
                // All cohorts get the same catalogue, so the result does not depend on which
                // cohort the game flow picks.
                for (auto& field : c->Fields()) *field.second = category;
                if (!category) c.reset();
            }
            return c.get();
        };
        // The level count of the catalogue the play will really use: null falls back to the
        // shipped one, as in PlayLevel. Without any catalogue the count is 0.
        auto countFor = [&](const lf::LevelCohortCategory* c) {
            if (!c) c = lf::LevelCohortCategory::Shipped();
            return c && c->controlLevelCategory ? c->controlLevelCategory->GetLevelCount() : 0;
        };
        // One play per document, mode, shuffle and model: catalogues that reuse a document share its
        // figures. The plays are gathered first and then run, in --jobs processes.
        using Key = std::tuple<std::string, int, bool, int>;
        std::vector<Play> plays;
        std::map<Key, size_t> playOf, shuffledPlayOf;
        auto playFor = [&](std::map<Key, size_t>& index, const Key& key, const lf::CatalogueEntry& e,
                           int number, const lf::LevelCohortCategory* cohort, lf::AutoplayModel model) {
            // The size before the insert is the index the new play will get. When the key is
            // already known, the map stays as it is and the older play's index is returned. The
            // level number is not part of the key, so a shared play runs at the number of the
            // entry that came first.
            auto [it, fresh] = index.try_emplace(key, plays.size());
            // The address stays valid because a std::map does not move its elements when others
            // are added, and the selection made sure the text is there.
            if (fresh) plays.push_back(Play{&texts[e.level], e.level, e.mode, number, cohort, model, {}});
            return it->second;
        };
        // Holds indexes and not pointers, because the list of plays still grows while entries are
        // added and may move its elements.
        struct Pending {
            lf::CatalogueEntry entry;
            std::vector<size_t> play, shuffled;  // per model
        };
        std::vector<Pending> pending;
        for (size_t i : pick) {
            const auto& e = entries[i];
            const lf::LevelCohortCategory* cohort = cohortFor(e);
            // Decides by the entry's own catalogue. With a count of 40, a variation level at
            // number 41 is shuffled and the same level at 40 is not, so the two must not share a
            // play.
            const bool shuffledNow = shuffles.count(e.level) && e.levelNumber > countFor(cohort);
            Pending p{e, {}, {}};
            for (lf::AutoplayModel model : models) {
                // The same key goes into two separate indexes, so the shuffled replay never takes
                // the place of the play at the entry's own number.
                const Key key{e.level, static_cast<int>(e.mode), shuffledNow, static_cast<int>(model)};
                p.play.push_back(playFor(playOf, key, e, e.levelNumber, cohort, model));
                // A replay past the end of every catalogue shuffles the owners of a variation level.
                if (variation && shuffles.count(e.level) && e.mode == lf::EGameMode::CAMPAIGN)
                    p.shuffled.push_back(playFor(shuffledPlayOf, key, e, 100000, cohort, model));
            }
            pending.push_back(std::move(p));
        }
        // All plays must be finished before the rows are built, since the rows copy their stats
        // from here.
        RunPlays(plays, seeds, seconds, jobs);

        for (const Pending& p : pending) {
            const auto& e = p.entry;
            Row r{e, shape[e.level].first, shape[e.level].second, {}, e.list == "Level_0" ? 1.0 : minWinRate,
                  {}};
            // Copies the stats in the order of models, which the loops over the columns below rely
            // on. Entries that share a play get the same figures.
            for (size_t m = 0; m < models.size(); ++m) {
                r.stats.push_back(plays[p.play[m]].stats);
                if (!p.shuffled.empty()) r.shuffled.push_back(plays[p.shuffled[m]].stats);
            }
            for (size_t m = 0; m < models.size(); ++m) {
                const lf::LevelPlayStats& st = r.stats[m];
                // Stops at the first model that met a problem, so an unusable file is reported
                // once for this entry and not once per model. Its win rate is not judged either.
                if (!st.problem.empty()) {
                    issues.push_back({e.level, "play", st.problem});
                    break;
                }
                // The win-rate floor is the expert's: every level must be winnable.
                if (models[m] == lf::AutoplayModel::EXPERT && st.WinRate() + 1e-9 < r.required)
                    issues.push_back(
                        {e.level, "win-rate",
                         fmt::format("{}: autoplay wins {:.0f} % of {} runs, below {:.0f} %", e.catalogue,
                                     100 * st.WinRate(), st.runs, 100 * r.required)});
            }
            // Runs in this process, apart from the autoplay runs and whatever --models says. The
            // built-in level must hold for 15 simulated seconds with seed 1.
            if (e.list == "Level_0" && !lf::SurvivesIdle(texts[e.level], e.level, 15, 1))
                issues.push_back({e.level, "idle", "a player who does nothing for 15 s loses the level"});
            rows.push_back(std::move(r));
        }
    }

    // The table, on standard output and optionally as markdown. Per model: win rate and median length.
    // The model whose captures and shuffled win rate are shown: the expert's when it plays.
    size_t first = 0;
    // Stays at 0, the first model listed, when the expert does not play.
    for (size_t m = 0; m < models.size(); ++m)
        if (models[m] == lf::AutoplayModel::EXPERT) first = m;
    // The header and the rule below it must gain their columns together, or the markdown table
    // breaks. With one model and no --variation there are 7 + 2 + 1 = 10 columns.
    std::string table = "| # | catalogue | list | level | mode | buildings | opponents |";
    std::string rule = "|---|---|---|---|---|---|---|";
    for (lf::AutoplayModel m : models) {
        table += fmt::format(" {0} win rate | {0} median length (s) |", lf::AutoplayModelName(m));
        rule += "---|---|";
    }
    table += fmt::format(" {} median captures |", lf::AutoplayModelName(models[first]));
    rule += "---|";
    if (variation) {
        table += fmt::format(" {} shuffled win rate |", lf::AutoplayModelName(models[first]));
        rule += "---|";
    }
    table += "\n" + rule + "\n";
    // One row per document and mode, where it is first listed (catalogues that reuse it are in the curve).
    std::set<std::pair<std::string, int>> shown;
    for (const Row& r : rows) {
        // The insert comes before the row is written, so the size of the set is the row's number,
        // counting from 1 without gaps for the repeats that are passed over.
        if (!shown.insert({r.entry.level, static_cast<int>(r.entry.mode)}).second) continue;
        table += fmt::format("| {} | {} | {}[{}] | {} | {} | {} | {} |", shown.size(), r.entry.catalogue,
                             r.entry.list, r.entry.index, r.entry.level, ModeName(r.entry.mode), r.buildings,
                             r.opponents);
        for (const lf::LevelPlayStats& st : r.stats)
            table += fmt::format(" {:.0f} % | {:.1f} |", 100 * st.WinRate(), st.medianTime);
        table += fmt::format(" {:.1f} |", r.stats[first].medianCaptures);
        // The column is filled with a dash for rows without a shuffled replay, so that each row
        // has as many cells as the header.
        if (variation)
            table += r.shuffled.empty() ? std::string(" - |")
                                        : fmt::format(" {:.0f} % |", 100 * r.shuffled[first].WinRate());
        table += "\n";
    }
    // The curve: each catalogue's campaign list in blocks of ten levels.
    std::string curve = "| catalogue | levels |", curveRule = "|---|---|";
    for (lf::AutoplayModel m : models) {
        curve +=
            fmt::format(" {0} mean win rate | {0} lowest | {0} mean length (s) |", lf::AutoplayModelName(m));
        curveRule += "---|---|---|";
    }
    curve += "\n" + curveRule + "\n";
    // The map would order the lists by name; the separate vector keeps them in the order in which
    // they first appear. The pointers lead into rows, which is complete by now.
    std::map<std::string, std::vector<const Row*>> byList;
    std::vector<std::string> order;
    for (const Row& r : rows) {
        // Groups by catalogue and list name, so battle lists and shuffle pools get blocks of their
        // own beside the campaign lists.
        const std::string key = r.entry.catalogue + " " + r.entry.list;
        if (!byList.count(key)) order.push_back(key);
        byList[key].push_back(&r);
    }
    for (const std::string& key : order) {
        const auto& v = byList[key];
        for (size_t b = 0; b < v.size(); b += 10) {
            const size_t end = std::min(v.size(), b + 10);
            // The label shows list positions counted from 1, taken from the first and last row of
            // the block. In a sampled run ten rows can span far more: rows with indexes 0, 19 and
            // 39 are labelled 1-40.
            curve += fmt::format("| {} | {}-{} |", key, v[b]->entry.index + 1, v[end - 1]->entry.index + 1);
            for (size_t m = 0; m < models.size(); ++m) {
                // The lowest rate starts at 1, the highest a win rate can be, so any lower one
                // replaces it.
                double win = 0, low = 1, len = 0;
                for (size_t j = b; j < end; ++j) {
                    win += v[j]->stats[m].WinRate();
                    low = std::min(low, v[j]->stats[m].WinRate());
                    len += v[j]->stats[m].medianTime;
                }
                // The last block may hold fewer than ten rows, so the means divide by the real
                // count.
                const double n = static_cast<double>(end - b);
                curve += fmt::format(" {:.0f} % | {:.0f} % | {:.1f} |", 100 * win / n, 100 * low, len / n);
            }
            curve += "\n";
        }
    }
    // With --invariants-only, or when no level passed the rules, there are no rows; the tables are
    // then not printed and only the broken rules are.
    const std::string targets = rows.empty() ? std::string() : TargetReport(rows, models);
    if (!rows.empty()) std::printf("\n%s\n%s\n%s", table.c_str(), curve.c_str(), targets.c_str());
    for (const auto& issue : issues) std::printf("BROKEN %s\n", issue.ToString().c_str());

    if (!markdown.empty()) {
        std::ofstream out(markdown, std::ios::binary);
        // The shipped tuning says from which level on the golden tower stands.
        int firstGoldenLevel = 1;
        lf::JsonError err;
        if (auto golden =
                lf::Json::ParseFile((dataDir / "DefaultJsons" / "GoldenTowerConfig.json").string(), &err)) {
            // The first level number that is not excluded. Excluded levels 1, 2, 3 and 5 give 4.
            // When the tuning file cannot be parsed the number stays 1.
            std::set<int> excluded;
            for (const lf::Json& n : (*golden)["GoldenTowerConfig"]["ExcludedLevels"].Items())
                excluded.insert(static_cast<int>(n.AsInt()));
            while (excluded.count(firstGoldenLevel)) ++firstGoldenLevel;
        }
        std::string names;
        for (lf::AutoplayModel m : models)
            names += std::string(names.empty() ? "" : ", ") + lf::AutoplayModelName(m);
        out << "# Level table\n\n"
            << "Written by `levelcheck --markdown`: every level of every shipped catalogue played by the\n"
            << "player models " << names << " over the same " << seeds << " seeds (at most " << seconds
            << " s each).\n"
            << "The expert is the autoplay player: it acts at once, twice a second, with its best move. The\n"
            << "regular player makes about one move a second, the newcomer one every 2-3 s after a slow\n"
            << "start, with clumsy drags and no cuts in the first 20 s (both sometimes take the second-best\n"
            << "move; `src/ai/HumanPacedPlayer.h`). A document that several catalogues list is played once\n"
            << "per mode and shown once, under its first catalogue. Campaign levels are played at their\n"
            << "level number (the golden tower stands from level " << firstGoldenLevel
            << " on), battle and daily levels in their "
               "own\n"
            << "mode."
            << (variation ? " \"Shuffled win rate\": the same level replayed past the end of the catalogue,\n"
                            "its owners shuffled (levels with isVariationPossible)."
                          : "")
            << "\n\nMade with `levelcheck --seeds " << seeds << (variation ? " --variation" : "")
            << " --models all --jobs 6 --lessons tools/levelgen/campaign_plan.json --markdown "
               "docs/levels.md`\n"
            << "(a release build). The levels themselves come from\n"
            << "`levelgen --plan tools/levelgen/<set>_plan.json --out-dir data/levels`.\n\n";
        if (!lessons.empty()) {
            out << "## What the first levels teach\n\n"
                << "Each early level brings one new thing, in this order, before the later levels combine "
                   "them:\n\n";
            for (const auto& [file, lesson] : lessons) out << "- `" << file << "`: " << lesson << "\n";
            out << "\n";
        }
        // The same strings that went to standard output, so the document and the console show the
        // same figures.
        out << targets << "## Curve\n\n" << curve << "\n## Levels\n\n" << table;
        if (!issues.empty()) {
            out << "\n## Broken rules\n\n";
            for (const auto& issue : issues) out << "- " << issue.ToString() << "\n";
        }
        // One check after all the writing also covers a file that did not open, since writes to a
        // failed stream do nothing. Its code 2 takes precedence over the 1 for broken rules.
        if (!out) {
            std::fprintf(stderr, "levelcheck: %s cannot be written\n", markdown.c_str());
            return 2;
        }
    }
    return issues.empty() ? 0 : 1;
}
