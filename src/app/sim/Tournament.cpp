/*
 * Plays a series of matches of one level, each in its own simulator session with its own seed, and
 * folds the outcomes into one JSON summary. RunTournament only writes out what PlayTournament
 * gathers; PlayTournament reads the level once, calls PlayMatch for each seed and computes the
 * totals from the finished matches. PlayMatch fills its record from the level's events while it
 * steps the session. The difficulty override is shared state: it is set before the first match,
 * read back for the summary and cleared on the way out. A match that cannot be played ends the
 * series with no summary.
 */
#include "app/sim/Tournament.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "ai/HumanPacedPlayer.h"
#include "ai/BattleDifficulty.h"
#include "ai/Bot.h"
#include "ai/BotManager.h"
#include "app/sim/SimRun.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/GameObject.h"

namespace lf {

namespace {

// These names become keys of the summary's capture tables. The switch has no default so that a
// compiler can warn about a team without a case; "?" is left for a value outside the enum.
const char* TeamName(BuildingTeam t) {
    switch (t) {
        case BuildingTeam::NONE:
            return "NONE";
        case BuildingTeam::BLUE:
            return "BLUE";
        case BuildingTeam::RED:
            return "RED";
        case BuildingTeam::GREEN:
            return "GREEN";
        case BuildingTeam::YELLOW:
            return "YELLOW";
    }
    return "?";
}

const char* ModeName(EGameMode m) {
    switch (m) {
        case EGameMode::CAMPAIGN:
            return "campaign";
        case EGameMode::BATTLE:
            return "battle";
        case EGameMode::DAILY_CHALLENGE:
            return "daily";
    }
    return "?";
}

// What one match leaves behind for the summary. A result still at "playing" when the match stops
// means the time ran out, and is counted as a timeout.
struct Match {
    int seed = 0;
    std::string result = "playing";
    double time = 0;
    // Counted under the team that holds the building after the capture, not the one that lost it.
    std::map<BuildingTeam, int> captures;
    std::string brain;  // "base", "deep" or "none"
};

struct Stats {
    double mean = 0, stddev = 0, min = 0, max = 0;
};
// Uses the population form of the deviation, dividing by n. For {2, 4} the mean is 3, the squared
// distances sum to 2, and the deviation is sqrt(2 / 2) = 1. An empty list gives all zeros, which
// is what the win length shows when no match was won.
Stats Summarize(const std::vector<double>& v) {
    Stats s;
    if (v.empty()) return s;
    s.min = s.max = v.front();
    for (double x : v) s.mean += x, s.min = std::min(s.min, x), s.max = std::max(s.max, x);
    s.mean /= static_cast<double>(v.size());
    for (double x : v) s.stddev += (x - s.mean) * (x - s.mean);
    s.stddev = std::sqrt(s.stddev / static_cast<double>(v.size()));
    return s;
}
Json StatsJson(const Stats& s) {
    Json j = Json::Object();
    j.Set("mean", s.mean).Set("stddev", s.stddev).Set("min", s.min).Set("max", s.max);
    return j;
}

// Plays one match; false when the level cannot be used.
bool PlayMatch(const SimOptions& opts, const SimLevelSource& level, Match& match, std::string* error) {
    SimSession session;
    if (!session.Begin(opts, level, error)) return false;
    // These ids are meaningful only together with the manager held in `subscribed`, which issued
    // them.
    int capturedId = -1, endedId = -1;
    Ref<LevelManager> subscribed;
    bool brainKnown = false;
    bool autoplayChecked = false;
    while (!session.Finished() && session.Time() < opts.seconds) {
        LevelManager* lm = LevelManager::Instance();
        // Asked on each pass because the manager may not exist before the first steps and may be
        // replaced. Subscribing ahead of Step lets the events of that same step be counted, and
        // comparing with the last one avoids subscribing twice.
        if (lm && subscribed.Get() != lm) {
            subscribed = lm;
            capturedId = lm->BuildingCaptured.Add([&match](Building* b, BuildingTeam, Building*) {
                if (b) ++match.captures[b->team];
            });
            endedId = lm->LevelEnded.Add(LevelEndPhase::Observers, "Tournament", [&match](const LevelOutcome& o) {
                match.result = o.Won() ? "won" : "lost";
            });
        }
        // The player's side: the simulator adds the autoplay player with --autoplay; make sure it is there.
        if (lm && !autoplayChecked) {
            // Checked once, on the first pass that has a manager; looking for an existing player
            // first keeps a second one from joining the same side.
            autoplayChecked = true;
            if (!HasAutoplayPlayer())
                AddAutoplayPlayer(GameObject::Create("Autoplay"), opts.autoplayModel, opts.seed);
        }
        session.Step();
        // A level the loader refuses shows only once its scene has started.
        if (!session.Problem().empty()) {
            if (error) *error = session.Problem();
            session.End();
            return false;
        }
        // Bots may appear some steps into the match, so the search repeats until one is found. The
        // first one found speaks for the whole match.
        if (!brainKnown) {
            auto bots = GameObject::FindObjectsOfType<Bot>();
            if (!bots.empty()) {
                match.brain = bots.front()->IsDeep() ? "deep" : "base";
                brainKnown = true;
            }
        }
    }
    if (!brainKnown) match.brain = "none";
    match.time = session.Time();
    // The handlers write into the caller's match, so they are taken off while the manager is still
    // there, before the session is torn down.
    if (LevelManager* lm = subscribed.Get()) {
        lm->BuildingCaptured.Remove(capturedId);
        lm->LevelEnded.Remove(endedId);
    }
    session.End();
    return true;
}

}  // namespace

int PlayTournament(const SimOptions& optsIn, Json& summary, std::string* error) {
    SimOptions opts = optsIn;
    opts.autoplay = true;
    // No count means one match, and a negative count becomes 0, which yields a summary with zero
    // totals and an empty result list.
    const int matches = std::max(0, opts.tournament.value_or(1));

    std::ifstream in(opts.levelFile, std::ios::binary);
    if (!in) {
        if (error) *error = opts.levelFile + ": cannot read the level file";
        return 3;
    }
    std::stringstream text;
    // The file is read once, so every match plays the same text even if the file changes during
    // the series.
    text << in.rdbuf();
    const SimLevelSource level{text.str(), opts.levelFile};

    // One place for the difficulty the bots read: the flag, or the default when none is given.
    BattleDifficulty::SetOverride(opts.battleDifficulty);

    std::vector<Match> results;
    for (int i = 0; i < matches; ++i) {
        SimOptions one = opts;
        // Consecutive seeds make each match repeatable alone: a base seed of 10 and three matches
        // give 10, 11 and 12.
        one.seed = opts.seed + i;
        Match m;
        m.seed = one.seed;
        std::string err;
        if (!PlayMatch(one, level, m, &err)) {
            if (error) *error = err;
            // The override would otherwise outlive this call and reach whatever runs next in the
            // process.
            BattleDifficulty::SetOverride(std::nullopt);
            return 3;
        }
        results.push_back(std::move(m));
    }

    int wins = 0, losses = 0, timeouts = 0;
    std::vector<double> lengths, winLengths;
    std::map<BuildingTeam, int> captures;
    for (const Match& m : results) {
        if (m.result == "won")
            ++wins, winLengths.push_back(m.time);
        else if (m.result == "lost")
            ++losses;
        else
            ++timeouts;
        // Timed-out and lost matches count towards the match length; only won ones enter the win
        // length.
        lengths.push_back(m.time);
        for (auto [team, n] : m.captures) captures[team] += n;
    }

    summary = Json::Object();
    summary.Set("level", opts.levelFile);
    summary.Set("mode", ModeName(opts.mode));
    // Has to be read while the override is still set; it is cleared at the end of this function.
    const float difficulty = BattleDifficulty::Current();
    summary.Set("battleDifficulty", difficulty);
    summary.Set("brain", results.empty() ? std::string("none") : results.front().brain);
    // In campaign mode the "config" key is left out altogether; in the other modes it is null when
    // no action data fits the difficulty.
    if (opts.mode != EGameMode::CAMPAIGN) {
        const BotManager& bm = BotManager::GetOrCreate();
        const int index = bm.ChooseActionDataIndex(difficulty);
        summary.Set("config", index >= 0 ? Json(bm.botActionDatas()[index].name) : Json());
    }
    summary.Set("matches", matches);
    summary.Set("wins", wins).Set("losses", losses).Set("timeouts", timeouts);
    // Timeouts stay in the divisor, so 3 wins, no losses and 1 timeout give 0.75. The test avoids
    // dividing by zero when no match was asked for.
    summary.Set("winRate", matches > 0 ? static_cast<double>(wins) / matches : 0.0);
    summary.Set("matchLength", StatsJson(Summarize(lengths)));
    summary.Set("winLength", StatsJson(Summarize(winLengths)));
    Json caps = Json::Object();
    Json capsPerMatch = Json::Object();
    for (BuildingTeam t :
         {BuildingTeam::BLUE, BuildingTeam::RED, BuildingTeam::GREEN, BuildingTeam::YELLOW}) {
        // Indexing the map adds a 0 for a team that captured nothing, so all four teams appear in
        // both tables. NONE is not listed.
        caps.Set(TeamName(t), captures[t]);
        capsPerMatch.Set(TeamName(t), matches > 0 ? static_cast<double>(captures[t]) / matches : 0.0);
    }
    summary.Set("captures", caps);
    summary.Set("capturesPerMatch", capsPerMatch);
    Json list = Json::Array();
    for (const Match& m : results) {
        Json j = Json::Object();
        j.Set("seed", m.seed).Set("result", m.result).Set("time", m.time);
        list.Push(std::move(j));
    }
    summary.Set("results", std::move(list));
    BattleDifficulty::SetOverride(std::nullopt);
    return 0;
}

int RunTournament(const SimOptions& opts) {
    Json summary;
    std::string error;
    const int code = PlayTournament(opts, summary, &error);
    if (code != 0) {
        std::fprintf(stderr, "lumenfall-sim: %s\n", error.c_str());
        return code;
    }
    const std::string text = summary.Dump(2) + "\n";
    // The document goes to one place only, standard output or the named file.
    if (opts.stateOut.empty()) {
        std::fputs(text.c_str(), stdout);
    } else {
        std::ofstream out(opts.stateOut, std::ios::binary);
        if (!out) {
            std::fprintf(stderr, "lumenfall-sim: %s: cannot write\n", opts.stateOut.c_str());
            return 3;
        }
        out << text;
    }
    return 0;
}

}  // namespace lf
