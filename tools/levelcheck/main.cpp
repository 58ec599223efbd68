// levelcheck: validates every level of every shipped catalogue and measures how hard each one is.
//
//   levelcheck                          every rule, then every level played by the autoplay player
//   levelcheck --invariants-only        rules only (fast, for CI)
//   levelcheck --sample 6 --seeds 3     6 levels spread over the catalogues, 3 seeds each
//   levelcheck --markdown docs/levels.md
//   levelcheck some/level.json …        only these files (played as campaign levels)
//
// A broken rule prints "<file>: <rule>: <detail>" and makes the exit code 1; bad arguments give 2.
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
#include "platform/Log.h"
#include "platform/Resources.h"

namespace {

const char* kUsage =
    "usage: levelcheck [--data DIR] [--invariants-only] [--sample N] [--seeds K] [--seconds T]\n"
    "                  [--min-win-rate F] [--variation] [--markdown OUT] [LEVEL_FILE …]\n"
    "--variation: also play every campaign level that allows it with its owners shuffled (a replay\n"
    "past the catalogue's end) and show that win rate.\n"
    "LEVEL_FILE …: check these files instead of the catalogues, played in --mode campaign|battle|daily\n"
    "(default campaign) at --level-number N (default 10), with --catalogue NAME (a file of\n"
    "data/catalogues) as the game flow's catalogue (default: the shipped choice).\n";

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

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Row {
    lf::CatalogueEntry entry;
    int buildings = 0, opponents = 0;
    lf::LevelPlayStats stats;
    double required = 0;
    std::optional<lf::LevelPlayStats> shuffled;  // --variation: the replay past the catalogue's end
};

}  // namespace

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
    lf::EGameMode fileMode = lf::EGameMode::CAMPAIGN;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        std::optional<std::string> v;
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
            } else if (a == "--markdown" && (v = value())) {
                markdown = *v;
            } else if (a.rfind("--", 0) == 0) {
                std::fprintf(stderr, "levelcheck: bad argument %s\n%s", a.c_str(), kUsage);
                return 2;
            } else {
                files.push_back(a);
            }
        } catch (const std::exception&) {
            std::fprintf(stderr, "levelcheck: %s needs a number (or campaign|battle|daily)\n%s", a.c_str(),
                         kUsage);
            return 2;
        }
    }
    // The game's own logging would drown the report; only errors get through.
    lf::Log::SetStderrLevel(lf::LogLevel::Error);

    std::vector<lf::LevelIssue> issues;
    std::vector<lf::CatalogueEntry> entries;
    std::map<std::string, fs::path> pathOf;  // level name -> file
    if (files.empty()) {
        entries = lf::ReadCatalogues(dataDir, issues);
        for (const auto& e : entries) pathOf[e.level] = dataDir / "levels" / e.level;
        // The built-in first level: played at once by a fresh install, so it must never be lost.
        if (fs::exists(dataDir / "levels" / "Level_0.json")) {
            entries.insert(entries.begin(), lf::CatalogueEntry{"(built-in)", "Level_0", 0, "Level_0.json",
                                                               lf::EGameMode::CAMPAIGN, 0});
            pathOf["Level_0.json"] = dataDir / "levels" / "Level_0.json";
        }
    } else {
        int n = 0;
        for (const std::string& f : files) {
            entries.push_back(
                lf::CatalogueEntry{"(command line)", "file", n++, f, fileMode, fileLevelNumber});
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
        if (found.empty()) found = lf::CheckLevelInEngine(*text, name);
        if (found.empty()) {
            texts[name] = *text;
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
        for (size_t i = 0; i < entries.size(); ++i)
            if (texts.count(entries[i].level)) pick.push_back(i);
        if (sample > 0 && static_cast<size_t>(sample) < pick.size()) {
            std::vector<size_t> spread;
            for (int k = 0; k < sample; ++k)
                spread.push_back(pick[sample == 1 ? 0 : k * (pick.size() - 1) / (sample - 1)]);
            pick = spread;
        }
        // The game flow plays each entry with its own catalogue, as the game would: a variation level is
        // shuffled only past that catalogue's end. (Only for the game's data folder: the catalogue loader
        // reads from there.)
        std::error_code ec;
        const bool gameData = fs::equivalent(dataDir, lf::Resources::DataDir(), ec);
        std::map<std::string, std::shared_ptr<lf::LevelCohortCategory>> cohortOf;
        auto cohortFor = [&](const lf::CatalogueEntry& e) -> const lf::LevelCohortCategory* {
            std::string name = e.catalogue == "(command line)" ? fileCatalogue : e.catalogue;
            if (!gameData || name.empty() || name == "(built-in)") return nullptr;
            auto& c = cohortOf[name];
            if (!c) {
                c = std::make_shared<lf::LevelCohortCategory>();
                auto category = lf::LevelJsonCategory::LoadFile("catalogues/" + name);
                for (auto& field : c->Fields()) *field.second = category;
                if (!category) c.reset();
            }
            return c.get();
        };
        auto countFor = [&](const lf::LevelCohortCategory* c) {
            if (!c) c = lf::LevelCohortCategory::Shipped();
            return c && c->controlLevelCategory ? c->controlLevelCategory->GetLevelCount() : 0;
        };
        // One play per document, mode and shuffle: catalogues that reuse a document share its figures.
        using Key = std::tuple<std::string, int, bool>;
        std::map<Key, lf::LevelPlayStats> played, playedShuffled;
        for (size_t i : pick) {
            const auto& e = entries[i];
            const lf::LevelCohortCategory* cohort = cohortFor(e);
            const bool shuffledNow = shuffles.count(e.level) && e.levelNumber > countFor(cohort);
            const Key key{e.level, static_cast<int>(e.mode), shuffledNow};
            if (!played.count(key))
                played[key] =
                    lf::PlayLevel(texts[e.level], e.level, e.mode, e.levelNumber, seeds, seconds, cohort);
            Row r{e,
                  shape[e.level].first,
                  shape[e.level].second,
                  played[key],
                  e.list == "Level_0" ? 1.0 : minWinRate,
                  std::nullopt};
            // A replay past the end of every catalogue shuffles the owners of a variation level.
            if (variation && shuffles.count(e.level) && e.mode == lf::EGameMode::CAMPAIGN) {
                if (!playedShuffled.count(key))
                    playedShuffled[key] =
                        lf::PlayLevel(texts[e.level], e.level, e.mode, 100000, seeds, seconds, cohort);
                r.shuffled = playedShuffled[key];
            }
            if (!r.stats.problem.empty())
                issues.push_back({e.level, "play", r.stats.problem});
            else if (r.stats.WinRate() + 1e-9 < r.required)
                issues.push_back(
                    {e.level, "win-rate",
                     fmt::format("{}: autoplay wins {:.0f} % of {} runs, below {:.0f} %", e.catalogue,
                                 100 * r.stats.WinRate(), r.stats.runs, 100 * r.required)});
            if (e.list == "Level_0" && !lf::SurvivesIdle(texts[e.level], e.level, 15, 1))
                issues.push_back({e.level, "idle", "a player who does nothing for 15 s loses the level"});
            rows.push_back(r);
        }
    }

    // The table, on standard output and optionally as markdown.
    std::string table =
        "| # | catalogue | list | level | mode | buildings | opponents | win rate | median length (s) | "
        "median captures |" +
        std::string(variation ? " shuffled win rate |" : "") + "\n" +
        "|---|---|---|---|---|---|---|---|---|---|" + (variation ? "---|" : "") + "\n";
    // One row per document and mode, where it is first listed (catalogues that reuse it are in the curve).
    std::set<std::pair<std::string, int>> shown;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (!shown.insert({r.entry.level, static_cast<int>(r.entry.mode)}).second) continue;
        table += fmt::format("| {} | {} | {}[{}] | {} | {} | {} | {} | {:.0f} % | {:.1f} | {:.1f} |",
                             shown.size(), r.entry.catalogue, r.entry.list, r.entry.index, r.entry.level,
                             ModeName(r.entry.mode), r.buildings, r.opponents, 100 * r.stats.WinRate(),
                             r.stats.medianTime, r.stats.medianCaptures);
        if (variation)
            table +=
                r.shuffled ? fmt::format(" {:.0f} % |", 100 * r.shuffled->WinRate()) : std::string(" - |");
        table += "\n";
    }
    // The curve: each catalogue's campaign list in blocks of ten levels.
    std::string curve =
        "| catalogue | levels | mean win rate | lowest win rate | mean of median lengths (s) |\n"
        "|---|---|---|---|---|\n";
    std::map<std::string, std::vector<const Row*>> byList;
    std::vector<std::string> order;
    for (const Row& r : rows) {
        const std::string key = r.entry.catalogue + " " + r.entry.list;
        if (!byList.count(key)) order.push_back(key);
        byList[key].push_back(&r);
    }
    for (const std::string& key : order) {
        const auto& v = byList[key];
        for (size_t b = 0; b < v.size(); b += 10) {
            double win = 0, low = 1, len = 0;
            const size_t end = std::min(v.size(), b + 10);
            for (size_t j = b; j < end; ++j) {
                win += v[j]->stats.WinRate();
                low = std::min(low, v[j]->stats.WinRate());
                len += v[j]->stats.medianTime;
            }
            const double n = static_cast<double>(end - b);
            curve +=
                fmt::format("| {} | {}-{} | {:.0f} % | {:.0f} % | {:.1f} |\n", key, v[b]->entry.index + 1,
                            v[end - 1]->entry.index + 1, 100 * win / n, 100 * low, len / n);
        }
    }
    if (!rows.empty()) std::printf("\n%s\n%s", table.c_str(), curve.c_str());
    for (const auto& issue : issues) std::printf("BROKEN %s\n", issue.ToString().c_str());

    if (!markdown.empty()) {
        std::ofstream out(markdown, std::ios::binary);
        out << "# Level table\n\n"
            << "Written by `levelcheck --markdown`: every level of every shipped catalogue played by the\n"
            << "autoplay player (" << seeds << " seeds, at most " << seconds << " s each). A document that\n"
            << "several catalogues list is played once per mode and shown once, under its first catalogue.\n"
            << "Campaign levels are played at their level number (the golden tower stands from level 5 on),\n"
            << "battle and daily levels in their own mode."
            << (variation ? " \"Shuffled win rate\": the same level replayed past the end of\n"
                            "the catalogue, its owners shuffled (levels with isVariationPossible)."
                          : "")
            << "\n\nMade with `levelcheck --seeds " << seeds << (variation ? " --variation" : "")
            << " --markdown docs/levels.md` (a release build takes\nseconds). The levels themselves come "
               "from "
               "`levelgen --plan tools/levelgen/<set>_plan.json --out-dir data/levels`.\n\n"
            << "## Curve\n\n"
            << curve << "\n## Levels\n\n"
            << table;
        if (!issues.empty()) {
            out << "\n## Broken rules\n\n";
            for (const auto& issue : issues) out << "- " << issue.ToString() << "\n";
        }
        if (!out) {
            std::fprintf(stderr, "levelcheck: %s cannot be written\n", markdown.c_str());
            return 2;
        }
    }
    return issues.empty() ? 0 : 1;
}
