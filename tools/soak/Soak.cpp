// The soak run: match plans, random player actions, the invariant checks and the summary.
#include "Soak.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "app/sim/SimRun.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "battle/LevelOutcome.h"
#include "levels/LevelLayout.h"
#include "platform/Log.h"
#include "platform/Resources.h"

namespace lf {

namespace fs = std::filesystem;

namespace {

// The tuning variants a match may run with, over the shipped tuning.
struct TuningVariant {
    // Also becomes part of the file name tuning_<name>.json, and is the value the match plan
    // carries, so names must be unique and fit for a file name.
    const char* name;
    const char* json;  // null: the shipped tuning alone
};
const std::vector<TuningVariant>& Variants() {
    // The plan picks a variant by its position here, so adding, removing or moving an entry
    // changes which tuning a given seed and index play with.
    static const std::vector<TuningVariant> v = {
        {"shipped", nullptr},
        {"finish_faster", R"({"FinishConditionFasterConfig": {"IsEnabled": true}})"},
        {"crowns", R"({"RemoteConfigSettings": {"coinsOnLevels": false, "crownCollection": true}})"},
        {"army_x3", R"({"MultiplyArmyConfig": {"Multiplier": 3}})"},
        {"no_golden", R"({"GoldenTowerConfig": {"IsEnabled": false}})"},
        {"golden_everywhere", R"({"GoldenTowerConfig": {"IsEnabled": true, "ExcludedLevels": []}})"},
    };
    return v;
}

// The names double as the --mode argument of the rerun command and as keys in the summary. Any
// mode not listed falls back to "campaign".
const char* ModeName(EGameMode m) {
    switch (m) {
        case EGameMode::BATTLE:
            return "battle";
        case EGameMode::DAILY_CHALLENGE:
            return "daily";
        default:
            return "campaign";
    }
}

// Mixes a number so that neighbouring inputs, such as consecutive match indexes, give unrelated
// outputs. The arithmetic relies on uint64_t wrapping on overflow.
uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Builds a generator from the run's seed, the match index and a stream number, with no state
// shared between matches. Any match can thus be replayed alone or in another process. Stream 1
// draws the plan and stream 2 the random actions, so a change to one sequence does not shift the
// other.
std::mt19937_64 MatchRng(uint64_t seed, int index, uint64_t stream) {
    return std::mt19937_64(SplitMix(SplitMix(seed) ^ (static_cast<uint64_t>(index) * 0x100000001B3ull) ^ stream));
}

int Pick(std::mt19937_64& rng, int lo, int hi) {  // [lo, hi]
    // Both ends are included and lo must not exceed hi. The standard leaves the distribution's
    // algorithm to the library, so the same seed may give other values with another standard
    // library.
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}
double Uniform(std::mt19937_64& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Random player input over a level's buildings: links and cuts on the buildings directly, drags and
// swipes through the player's input, lone pointer events (some far off the board), freezes.
Json RandomActions(const LevelLayout& layout, double seconds, std::mt19937_64& rng) {
    // The order of the draws is part of what a seed means: adding, removing or moving one changes
    // the rest of the match's actions.
    Json actions = Json::Array();
    // Needed before the helpers below, which would otherwise pick from the range 0 to -1.
    if (layout.buildings.empty()) return actions;
    auto anyId = [&] { return layout.buildings[static_cast<size_t>(Pick(rng, 0, static_cast<int>(layout.buildings.size()) - 1))].id; };
    auto point = [&] {
        Json p = Json::Array();
        // One point in ten falls anywhere in a square from -60 to 60; the others land within 2
        // units of a building on x and z, where they are likely to touch something.
        if (Pick(rng, 0, 9) == 0) {
            p.Push(Uniform(rng, -60, 60)).Push(Uniform(rng, -60, 60));
        } else {
            // Indexed with a position in buildings, so buildings_pos must hold an entry for each
            // building.
            const Vector3& at =
                layout.buildings_pos[static_cast<size_t>(Pick(rng, 0, static_cast<int>(layout.buildings.size()) - 1))];
            p.Push(at.x + Uniform(rng, -2, 2)).Push(at.z + Uniform(rng, -2, 2));
        }
        return p;
    };
    const int count = Pick(rng, 5, 40);
    for (int i = 0; i < count; ++i) {
        Json a = Json::Object();
        // Rounded to whole milliseconds. Each time is drawn on its own, so the array is not in
        // time order.
        a.Set("t", Json(std::round(Uniform(rng, 0, seconds) * 1000) / 1000));
        // One draw of 0 to 99 sets the shares: 30% drags, 12% connects, 8% disconnects, 25%
        // swipes, 20% lone pointer events, 3% freezes and 2% unfreezes. The two ids of a drag or
        // link are drawn separately and may be the same building.
        const int kind = Pick(rng, 0, 99);
        if (kind < 30) {
            a.Set("op", "drag").Set("from", anyId()).Set("to", anyId());
        } else if (kind < 50) {
            a.Set("op", kind < 42 ? "connect" : "disconnect").Set("from", anyId()).Set("to", anyId());
        } else if (kind < 75) {
            Json pts = Json::Array();
            const int n = Pick(rng, 2, 5);
            for (int k = 0; k < n; ++k) pts.Push(point());
            a.Set("op", "swipe").Set("points", std::move(pts));
        } else if (kind < 95) {
            static const char* ops[] = {"press", "move", "release"};
            // Picked without regard to the events before, so a release may come with no press, or
            // a press may be left without its release.
            a.Set("op", ops[Pick(rng, 0, 2)]).Set("at", point());
        } else {
            a.Set("op", kind < 98 ? "freeze" : "unfreeze").Set("building", anyId());
        }
        actions.Push(std::move(a));
    }
    return actions;
}

// Walks the whole document and builds the path on the way down, so a finding names its place, such
// as "buildings[2].exactScore is not finite". The root path is empty, which is why the first
// member name gets no leading dot.
void CheckFinite(const Json& j, const std::string& path, std::vector<std::string>& out) {
    if (const double* d = j.GetFloat()) {
        if (!std::isfinite(*d)) out.push_back(fmt::format("{} is not finite", path));
        return;
    }
    size_t i = 0;
    for (const Json& item : j.Items()) CheckFinite(item, fmt::format("{}[{}]", path, i++), out);
    for (const JsonMember& m : j.Members()) CheckFinite(m.value, path.empty() ? m.key : path + "." + m.key, out);
}

struct MatchOutcome {
    // Stays empty when the match did not start; the summary then counts it as "not started".
    std::string result;
    double simulated = 0;
    uint64_t frames = 0;
    int checks = 0;
    std::string problem;  // empty: every check passed
    std::string bytes;    // state and events, for the repeat
    // Real seconds for the whole match, including reading the level and closing the session. It
    // stays 0 when the match did not start.
    double wall = 0;
};

// Runs one planned match from reading the level to closing the session. The outcome depends on the
// plan, the options and the files in work, which is what lets the caller play the same match twice
// and compare bytes. Failures come back in problem rather than as exceptions thrown from here.
MatchOutcome PlayMatch(const SoakMatch& m, const SoakOptions& opts, const fs::path& work) {
    MatchOutcome out;
    const auto start = std::chrono::steady_clock::now();
    const std::string text = ReadText(m.level);
    std::string error;
    auto layout = LevelLayout::Parse(text, m.level, &error, false);
    if (!layout) {
        out.problem = "the level does not read: " + error;
        return out;
    }
    SimOptions so;
    so.levelFile = m.level;
    so.seconds = m.seconds;
    so.seed = m.seed;
    so.mode = m.mode;
    so.levelNumber = m.levelNumber;
    so.autoplay = m.player == "autoplay";
    if (m.player == "random") {
        // Seeded from the run's seed and the match index, so a repeat writes the same actions
        // again.
        auto rng = MatchRng(opts.seed, m.index, 2);
        const fs::path file = work / fmt::format("match{}_actions.json", m.index);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the session is given its name.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << RandomActions(*layout, m.seconds, rng).Dump(1);
        so.actionsFile = file.string();
    }
    // The file has to be there already; RunSoak writes one for each variant with its own JSON
    // before any match starts. The shipped tuning has no file.
    if (m.tuningName != "shipped") so.tuningFile = (work / ("tuning_" + m.tuningName + ".json")).string();

    SoakBoard board;
    board.mode = m.mode;
    // This variant changes when a level counts as won, so the checker has to judge victory by the
    // same rule.
    board.finishWhenNoEnemy = m.tuningName == "finish_faster";
    board.levelBuildings = layout->buildings.size();

    SimSession session;
    if (!session.Begin(so, SimLevelSource{text, m.level}, &error)) {
        out.problem = "the match does not start: " + error;
        return out;
    }
    // The board at the moment the level ended: units already walking may still capture in that frame
    // and later (the finished level judges no more captures), so the result is held against this one.
    std::optional<Json> atEnd;
    if (LevelManager* lm = LevelManager::Instance())
        lm->LevelEnded.Add(LevelEndPhase::Observers, "Soak", [&](const LevelOutcome& outcome) {
            atEnd = session.State();
            // The result is taken from the outcome itself, so the saved board carries it whatever
            // the session's state says at that moment.
            atEnd->Set("result", outcome.Won() ? "won" : "lost");
        });
    // Rounds up so that a partial last frame is still played. The small subtraction absorbs
    // division error: a quotient of 600.0000000001 gives 600 frames, not 601.
    const uint64_t maxFrames = static_cast<uint64_t>(std::ceil(so.seconds / so.dt - 1e-9));
    // Checks the current board and, once the level has ended, the saved one too. It keeps the
    // first problem and the number of others: three problems give the first followed by "(and 2
    // more)".
    auto check = [&] {
        ++out.checks;
        // After the end the result is held against the board of that moment, not of this one.
        board.judgeResult = !atEnd;
        std::vector<std::string> problems = SoakCheckState(session.State(), board);
        if (atEnd) {
            board.judgeResult = true;
            for (std::string& p : SoakCheckState(*atEnd, board)) problems.push_back("when the level ended: " + p);
        }
        if (problems.empty()) return true;
        out.problem = fmt::format("at {:.3f} s: {}", session.Time(), problems.front());
        if (problems.size() > 1) out.problem += fmt::format(" (and {} more)", problems.size() - 1);
        return false;
    };
    bool ok = true;
    // Stops at the first problem, at the frame limit or when the session is finished, whichever
    // comes first.
    while (ok && session.Frames() < maxFrames && !session.Finished()) {
        session.Step();
        if (!session.Problem().empty()) {
            out.problem = session.Problem();
            ok = false;
        } else if (opts.checkEvery > 0 && session.Frames() % static_cast<uint64_t>(opts.checkEvery) == 0) {
            ok = check();
        }
    }
    // Covers the last frames, which need not fall on a multiple of checkEvery. It is skipped after
    // a failure so that the first problem is not overwritten.
    if (ok) check();
    out.result = session.Result();
    out.simulated = session.Time();
    out.frames = session.Frames();
    // The final state followed by one line per event. Wall time is left out because it differs
    // between two runs of the same match.
    out.bytes = session.State().Dump();
    for (const std::string& e : session.Events()) out.bytes += "\n" + e;
    session.End();
    out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

// The command names the actions and tuning files in the work folder, so it works only as long as
// those files are kept. An "idle" player needs no extra flag.
std::string Rerun(const SoakMatch& m, const fs::path& work) {
    std::string cmd = fmt::format("lumenfall-sim --level '{}' --mode {} --seed {} --level-number {} --seconds {}",
                                  m.level, ModeName(m.mode), m.seed, m.levelNumber, m.seconds);
    if (m.player == "autoplay") cmd += " --autoplay";
    if (m.player == "random") cmd += fmt::format(" --actions '{}'", (work / fmt::format("match{}_actions.json", m.index)).string());
    if (m.tuningName != "shipped")
        cmd += fmt::format(" --tuning '{}'", (work / ("tuning_" + m.tuningName + ".json")).string());
    return cmd;
}

// Adds n to a counter, creating it on first use, so a summary group lists just the names that
// occurred.
void Count(Json& counts, const std::string& key, int64_t n = 1) {
    if (Json* c = counts.Find(key))
        *c = Json(c->AsInt() + n);
    else
        counts.Set(key, Json(n));
}

// The zero of Merge: every figure it reads is present, so a total can start from here and take in
// parts one by one. The index -1 means no slowest match has been recorded.
Json EmptySummary(const SoakOptions& opts) {
    return Json::FromMembers({{"matches", 0},
                              {"seed", Json(opts.seed)},
                              {"wallSeconds", Json(0.0)},
                              {"simulatedSeconds", Json(0.0)},
                              {"frames", Json(int64_t{0})},
                              {"checks", Json(int64_t{0})},
                              {"results", Json::Object()},
                              {"modes", Json::Object()},
                              {"players", Json::Object()},
                              {"tunings", Json::Object()},
                              {"repeats", Json::FromMembers({{"played", 0}, {"identical", 0}})},
                              {"slowestMatch", Json::FromMembers({{"index", -1}, {"wallSeconds", Json(0.0)}})},
                              {"failures", Json::Array()}});
}

// Adds a part's figures (a child process's) to the total.
void Merge(Json& total, const Json& part) {
    // The seed and wallSeconds are not merged: the seed is the same for all parts, and wallSeconds
    // is set by RunSoak for the run as a whole.
    for (const char* k : {"matches", "frames", "checks"}) total.Set(k, Json(total[k].AsInt() + part[k].AsInt()));
    total.Set("simulatedSeconds", Json(total["simulatedSeconds"].AsFloat() + part["simulatedSeconds"].AsFloat()));
    for (const char* group : {"results", "modes", "players", "tunings"}) {
        // The group is copied, added to and put back; names that the total lacks so far are
        // created by Count.
        Json merged = total[group];
        for (const JsonMember& m : part[group].Members()) Count(merged, m.key, m.value.AsInt());
        total.Set(group, std::move(merged));
    }
    total.Set("repeats", Json::FromMembers({{"played", total["repeats"]["played"].AsInt() + part["repeats"]["played"].AsInt()},
                                            {"identical", total["repeats"]["identical"].AsInt() +
                                                              part["repeats"]["identical"].AsInt()}}));
    // On equal times the match already in the total stays.
    if (part["slowestMatch"]["wallSeconds"].AsFloat() > total["slowestMatch"]["wallSeconds"].AsFloat())
        total.Set("slowestMatch", part["slowestMatch"]);
    Json failures = total["failures"];
    for (const Json& f : part["failures"].Items()) failures.Push(f);
    total.Set("failures", std::move(failures));
}

// Plays the matches of one share (index % jobs == share) into a summary.
Json PlayShare(const SoakOptions& opts, const std::vector<std::string>& levels, int share, int jobs) {
    // Figures are kept in plain locals and written to the summary at the end, so the result has
    // the same shape whether it is merged directly or passes through a file.
    Json summary = EmptySummary(opts);
    Json results = Json::Object(), modes = Json::Object(), players = Json::Object(), tunings = Json::Object();
    Json failures = Json::Array();
    int64_t frames = 0, checks = 0, played = 0, repeats = 0, identical = 0;
    double simulated = 0, slowest = 0;
    int slowestIndex = -1;
    auto run = [&](int i) {
        const SoakMatch m = SoakPlan(opts, levels, i);
        MatchOutcome o = PlayMatch(m, opts, opts.workDir);
        ++played;
        frames += static_cast<int64_t>(o.frames);
        checks += o.checks;
        simulated += o.simulated;
        if (o.wall > slowest) {
            slowest = o.wall;
            slowestIndex = i;
        }
        Count(results, o.result.empty() ? "not started" : o.result);
        Count(modes, ModeName(m.mode));
        Count(players, m.player);
        Count(tunings, m.tuningName);
        // With repeatEvery at 10, matches 0, 10 and 20 are played twice. A match that already
        // failed is not repeated, and the second run adds nothing to the frame, check or time
        // figures.
        if (o.problem.empty() && opts.repeatEvery > 0 && i % opts.repeatEvery == 0) {
            ++repeats;
            MatchOutcome again = PlayMatch(m, opts, opts.workDir);
            if (again.bytes == o.bytes)
                ++identical;
            else
                o.problem = "a second run of the same match gave other bytes";
        }
        if (!o.problem.empty()) {
            // Holds the full plan of the match along with the command, so a failure can be
            // understood without working out the plan again.
            failures.Push(Json::FromMembers({{"index", i},
                                             {"level", m.level},
                                             {"mode", ModeName(m.mode)},
                                             {"seed", m.seed},
                                             {"levelNumber", m.levelNumber},
                                             {"player", m.player},
                                             {"tuning", m.tuningName},
                                             {"problem", o.problem},
                                             {"rerun", Rerun(m, opts.workDir)}}));
        } else if (m.player == "random") {
            std::error_code ec;
            fs::remove(opts.workDir / fmt::format("match{}_actions.json", i), ec);
        }
    };
    // A single chosen match ignores share and jobs. Its plan is the one it has in a full run,
    // because the plan depends on the index and not on the matches before it.
    if (opts.only) {
        run(*opts.only);
    } else {
        // With 10 matches and 4 jobs, share 1 plays 1, 5 and 9; together the shares cover each
        // index once.
        for (int i = share; i < opts.matches; i += jobs) run(i);
    }
    summary.Set("matches", Json(played));
    summary.Set("frames", Json(frames));
    summary.Set("checks", Json(checks));
    // Rounded to tenths, so 12.34 becomes 12.3. Each share rounds on its own, and a merged total
    // can differ slightly from the exact sum.
    summary.Set("simulatedSeconds", Json(std::round(simulated * 10) / 10));
    summary.Set("results", results);
    summary.Set("modes", modes);
    summary.Set("players", players);
    summary.Set("tunings", tunings);
    summary.Set("repeats", Json::FromMembers({{"played", repeats}, {"identical", identical}}));
    summary.Set("slowestMatch",
                Json::FromMembers({{"index", slowestIndex}, {"wallSeconds", Json(std::round(slowest * 100) / 100)}}));
    summary.Set("failures", failures);
    return summary;
}

}  // namespace

std::vector<std::string> SoakCheckState(const Json& state, const SoakBoard& board) {
    std::vector<std::string> out;
    CheckFinite(state, "", out);

    const Json& buildings = state["buildings"];
    std::set<int64_t> ids;
    // All ids are gathered first because a link may point to a building further down the list.
    for (const Json& b : buildings.Items()) ids.insert(b["id"].AsInt());
    int player = 0, enemy = 0, nonGolden = 0;
    for (size_t i = 0; i < buildings.size(); ++i) {
        const Json& b = buildings[i];
        const std::string at = fmt::format("building {} (id {})", i, b["id"].AsInt());
        // The default of -1 makes a missing team or type show up as out of range instead of
        // passing as 0.
        const int64_t team = b["team"].AsInt(-1), type = b["type"].AsInt(-1);
        if (team < 0 || team > 4) out.push_back(fmt::format("{}: team {} is out of range", at, team));
        if (type < 0 || type > 4) out.push_back(fmt::format("{}: type {} is out of range", at, type));
        const double exact = b["exactScore"].AsFloat();
        const int64_t score = b["score"].AsInt(), maxScore = b["maxScore"].AsInt();
        // The tolerance of 0.001 allows for floating-point error: with a maximum of 10, a score of
        // 10.0005 passes and 10.002 is reported.
        if (exact < -1e-3) out.push_back(fmt::format("{}: score {} is below zero", at, exact));
        if (exact > static_cast<double>(maxScore) + 1e-3)
            out.push_back(fmt::format("{}: score {} is above its maximum {}", at, exact, maxScore));
        if (maxScore < 0 || maxScore > LevelLayout::kMaxScore)
            out.push_back(fmt::format("{}: maximum score {} is outside 0..{}", at, maxScore, LevelLayout::kMaxScore));
        // Uses the game's own conversion, on a float, so the shown score is held against the
        // game's rule rather than a copy of it.
        if (score != Building::ScoreOf(static_cast<float>(exact)))
            out.push_back(fmt::format("{}: shown score {} does not follow the score {}", at, score, exact));
        const Json& links = b["links"];
        if (links.size() > 3) out.push_back(fmt::format("{}: {} links (at most 3)", at, links.size()));
        std::set<int64_t> seen;
        for (const Json& l : links.Items()) {
            if (!ids.contains(l.AsInt())) out.push_back(fmt::format("{}: a link to unknown building {}", at, l.AsInt()));
            if (l.AsInt() == b["id"].AsInt()) out.push_back(fmt::format("{}: a link to itself", at));
            // insert reports false for an id already in the set, which is how a doubled link is
            // noticed.
            if (!seen.insert(l.AsInt()).second) out.push_back(fmt::format("{}: two links to {}", at, l.AsInt()));
        }
        // Placed after the range and link checks so that they cover this type too; only the
        // ownership counts below leave it out. Team 1 is the player, teams 2 and up are enemies,
        // and team 0 adds to nonGolden alone.
        if (type == 4) continue;  // the golden tower counts for no side
        ++nonGolden;
        if (team == 1) ++player;
        if (team >= 2) ++enemy;
    }
    // One building more than the level lists is accepted: a level of 6 may show 6 or 7, while 5 or
    // 8 is reported. A levelBuildings of 0 turns the check off.
    if (board.levelBuildings > 0 && buildings.size() != board.levelBuildings &&
        buildings.size() != board.levelBuildings + 1)
        out.push_back(fmt::format("{} buildings for a level of {}", buildings.size(), board.levelBuildings));

    const Json& units = state["units"];
    int64_t byTeam = 0;
    for (const JsonMember& m : units["byTeam"].Members()) {
        // Team 0 owns no units, so it is reported here along with any unknown name. Its units
        // still go into the sum, which keeps the comparison with the alive count independent of
        // this finding.
        if (m.key != "1" && m.key != "2" && m.key != "3" && m.key != "4")
            out.push_back(fmt::format("units of team {}", m.key));
        if (m.value.AsInt() < 0) out.push_back(fmt::format("{} units of team {}", m.value.AsInt(), m.key));
        byTeam += m.value.AsInt();
    }
    if (units["alive"].AsInt() != byTeam)
        out.push_back(fmt::format("{} units alive, but the teams hold {}", units["alive"].AsInt(), byTeam));

    const std::string result = state["result"].AsString();
    // Take 4 player buildings, 1 of team 0 and no enemies. In battle mode or with
    // finishWhenNoEnemy that is a victory, since no enemy is left; otherwise it is not, because
    // the player holds 4 of 5.
    const bool victory = (board.finishWhenNoEnemy || board.mode == EGameMode::BATTLE) ? enemy == 0 : player == nonGolden;
    const bool defeat = player == 0;
    if (result != "playing" && result != "won" && result != "lost")
        out.push_back(fmt::format("result \"{}\"", result));
    // Findings about the board itself are still returned; only the match between result and
    // ownership is skipped.
    if (!board.judgeResult) return out;
    if (result == "won" && !victory)
        out.push_back(fmt::format("won with {} of {} buildings and {} enemy buildings", player, nonGolden, enemy));
    if (result == "lost" && !defeat) out.push_back(fmt::format("lost while owning {} buildings", player));
    // Victory and defeat are judged at every capture, in the same frame: a board that shows one at a
    // frame's end has its result.
    if (result == "playing" && nonGolden > 0 && (victory || defeat))
        out.push_back(fmt::format("still playing with {} of {} buildings and {} enemy buildings", player, nonGolden,
                                  enemy));
    return out;
}

std::vector<std::string> SoakLevels(const fs::path& dataDir) {
    const fs::path levels = (dataDir.empty() ? Resources::DataDir() : dataDir) / "levels";
    std::vector<std::string> out;
    if (fs::is_regular_file(levels / "Level_0.json")) out.push_back((levels / "Level_0.json").string());
    for (const char* folder : {"campaign", "battle", "daily"}) {
        std::vector<std::string> files;
        // With the error_code, a missing folder gives an empty iteration instead of an exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(levels / folder, ec))
            if (e.path().extension() == ".json") files.push_back(e.path().string());
        // Directory order is unspecified, and the plan picks levels by position, so without
        // sorting one seed could give different matches on different machines. Adding or removing
        // a level file changes the picks as well.
        std::sort(files.begin(), files.end());
        out.insert(out.end(), files.begin(), files.end());
    }
    return out;
}

SoakMatch SoakPlan(const SoakOptions& opts, const std::vector<std::string>& levels, int index) {
    // The draws below must keep their order and number; a change to one alters the later fields
    // for every index.
    auto rng = MatchRng(opts.seed, index, 1);
    SoakMatch m;
    m.index = index;
    m.level = levels.empty() ? std::string() : levels[static_cast<size_t>(Pick(rng, 0, static_cast<int>(levels.size()) - 1))];
    // Casts 0, 1 or 2 straight to the enum, so this depends on the modes having those values.
    m.mode = static_cast<EGameMode>(Pick(rng, 0, 2));
    m.levelNumber = Pick(rng, 1, 80);
    m.seed = Pick(rng, -1000000, 1000000);
    // 0 to 4 gives autoplay, 5 to 8 random and 9 idle: half, two fifths and one tenth of the
    // matches.
    const int p = Pick(rng, 0, 9);
    m.player = p < 5 ? "autoplay" : p < 9 ? "random" : "idle";
    m.tuningName = Variants()[static_cast<size_t>(Pick(rng, 0, static_cast<int>(Variants().size()) - 1))].name;
    // The max keeps the range valid when maxSeconds is below 10, and the match then lasts 10
    // seconds. Whole seconds also keep the rerun command short and exact.
    m.seconds = std::round(Uniform(rng, 10, std::max(10.0, opts.maxSeconds)));
    return m;
}

Json RunSoak(const SoakOptions& given) {
    SoakOptions opts = given;
    const auto start = std::chrono::steady_clock::now();
    // The process id in the default name keeps runs that are going on at the same time out of each
    // other's files.
    if (opts.workDir.empty()) opts.workDir = fs::temp_directory_path() / fmt::format("lf_soak_{}", ::getpid());
    fs::create_directories(opts.workDir);
    // Written before any worker starts, so the workers just read these files and do not compete to
    // create them.
    for (const TuningVariant& v : Variants())
        if (v.json) std::ofstream(opts.workDir / fmt::format("tuning_{}.json", v.name)) << v.json;
    const std::vector<std::string> levels = SoakLevels(opts.dataDir);

    Json summary = EmptySummary(opts);
    if (levels.empty()) {
        summary.Set("failures", Json::Array().Push(Json::FromMembers({{"problem", "no level files found"}})));
        return summary;
    }
    // There are no more workers than matches and there is at least one: 8 jobs for 3 matches
    // become 3, and 0 jobs become 1. A single chosen match runs in this process.
    const int jobs = opts.only ? 1 : std::max(1, std::min(opts.jobs, opts.matches));
    if (jobs == 1) {
        Merge(summary, PlayShare(opts, levels, 0, 1));
    } else {
        // Processes, not threads: the engine is one world per process.
        std::vector<pid_t> children;
        for (int j = 0; j < jobs; ++j) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // The child works on its own copy of memory, so its figures can reach the parent
                // only through a file.
                const Json part = PlayShare(opts, levels, j, jobs);
                std::ofstream(opts.workDir / fmt::format("share{}.json", j)) << part.Dump();
                // _exit does not flush stdio buffers, so pending output is written first. It also
                // skips static destructors and exit handlers, which belong to the parent.
                std::fflush(nullptr);
                ::_exit(0);
            }
            children.push_back(pid);
        }
        // Waits in worker order, not in order of finishing, so failures are merged in the same
        // order from run to run. The workers themselves run side by side.
        for (int j = 0; j < jobs; ++j) {
            int status = 0;
            ::waitpid(children[static_cast<size_t>(j)], &status, 0);
            const fs::path file = opts.workDir / fmt::format("share{}.json", j);
            auto part = Json::Parse(ReadText(file), file.string());
            // A worker counts as good only if it exited by itself with 0 and left a file that
            // parses; one killed by a signal fails the first test. The figures of a failed share
            // are missing from the total, and a failure entry takes their place.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !part) {
                Json failures = summary["failures"];
                failures.Push(Json::FromMembers(
                    {{"problem", fmt::format("worker {} ended abnormally (status {})", j, status)}}));
                summary.Set("failures", std::move(failures));
                continue;
            }
            Merge(summary, *part);
            std::error_code ec;
            fs::remove(file, ec);
        }
    }
    // Elapsed time of the whole run, setup included. With several workers it can be far less than
    // the sum of their match times.
    summary.Set("wallSeconds",
                Json(std::round(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 10) / 10));
    return summary;
}

}  // namespace lf
