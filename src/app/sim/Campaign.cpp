// The campaign runner: the real boot and game flow, a fixed step, and a record of every level played.
#include "app/sim/Campaign.h"
#include "app/sim/SimRun.h"
#include "app/sim/SimUi.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <fmt/format.h>

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "economy/Rewards.h"
#include "levels/JSONLevelLoader.h"
#include "levels/LevelCohortCategory.h"
#include "levels/LevelScene.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "progression/GameFlowScenes.h"
#include "progression/GameManager.h"
#include "services/AnalyticsManager.h"
#include "services/AudioManager.h"
#include "services/PrefsKeys.h"
#include "services/Tuning.h"
#include "ui/BaseScreenUi.h"
#include "ui/GameUi.h"
#include "ui/ResultScreens.h"

#include "ai/HumanPacedPlayer.h"

namespace lf {

namespace {
// The main menu's play button: the campaign presses it whenever the game waits at home.
constexpr const char* kHomePlay = "main.play";
}  // namespace

namespace {

// Plays a number of levels in a row through the game's own boot and flow, at a fixed time step.
// PlayCampaign prepares the world, hooks callbacks into the game and ticks the engine in a loop;
// callbacks and loop share one Run, which holds the level in play and the records so far. A level
// opens in OnLevelSceneBuilt, gets its outcome in OnResult and is counted in FinishLevel once its
// result screen has gone, or at once when it times out. Recorded times come from counted frames,
// not from the wall clock. RunCampaign writes out the final state and the events.
std::optional<std::string> ReadText(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": the file cannot be opened";
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Rounds to four decimals to keep the records short: 7 frames of 1/60 s give 0.1167.
double RoundTime(double t) {
    return std::round(t * 10000.0) / 10000.0;
}

// One step of the actions file. Its time counts from the start of play in a level, not from the
// start of the campaign, and the whole list is tried again on each level.
struct CampaignAction {
    double t = 0;
    bool connect = true;
    int from = 0, to = 0;
};

// A campaign plays many different maps, so only the id-based steps make sense in it.
std::optional<std::vector<CampaignAction>> ParseCampaignActions(const std::string& path, std::string* error) {
    JsonError jerr;
    auto doc = Json::ParseFile(path, &jerr);
    if (!doc) {
        *error = jerr.ToString();
        return std::nullopt;
    }
    if (!doc->IsArray()) {
        *error = path + ": the actions must be a JSON array of {\"t\", \"op\", \"from\", \"to\"} objects";
        return std::nullopt;
    }
    std::vector<CampaignAction> actions;
    // The first bad step rejects the whole file, so a campaign never runs with part of its
    // actions.
    for (size_t i = 0; i < doc->size(); ++i) {
        const Json& a = (*doc)[i];
        const std::string op = a["op"].AsString();
        if (!a.IsObject() || (op != "connect" && op != "disconnect")) {
            *error = fmt::format("{}: action {}: a campaign takes \"connect\" and \"disconnect\" steps only",
                                 path, i);
            return std::nullopt;
        }
        // A time that is not finite has to be refused here, since a NaN would break the ordering
        // that the sort below depends on.
        if (!a["t"].IsNumber() || !std::isfinite(a["t"].AsFloat()) || a["t"].AsFloat() < 0 ||
            !a["from"].IsInt() || !a["to"].IsInt()) {
            *error = fmt::format(
                "{}: action {} needs \"t\" (seconds, 0 or more) and integer \"from\" and \"to\"", path, i);
            return std::nullopt;
        }
        actions.push_back({a["t"].AsFloat(), op == "connect", static_cast<int>(a["from"].AsInt()),
                           static_cast<int>(a["to"].AsInt())});
    }
    // ApplyDueActions walks the list with a single index and needs rising times. The sort is
    // stable, so two steps at t = 2 run in the order the file gives them.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const CampaignAction& x, const CampaignAction& y) { return x.t < y.t; });
    return actions;
}

// Reads the live GameManager while there is one and the stored preferences otherwise; the win
// streak comes from the preferences in both cases.
Json ProgressJson() {
    GameManager* gm = GameManager::Instance();
    return Json::FromMembers({
        {"LevelProgress", gm ? gm->LevelProgress() : PrefsKeys::CurrentLevel.Get()},
        {"HighestLevelProgress", gm ? gm->HighestLevelProgress() : PrefsKeys::HighestLevelProgress.Get()},
        {"Coins", gm ? gm->Coins() : PrefsKeys::Coins.Get()},
        {"Crowns", gm ? gm->Crowns() : PrefsKeys::Crowns.Get()},
        {"CurrentWinStreak", PrefsKeys::CurrentWinStreak.Get()},
    });
}

// One run: the world, the level being played and what was seen.
struct Run {
    SimOptions opts;
    std::vector<CampaignAction> actions;
    // Each entry is one event, already dumped as JSON text.
    std::vector<std::string> events;
    Json levels = Json::Array();

    // The level in play.
    LevelScene scene;
    int levelNumber = 0;
    std::string levelName;
    // The loop in PlayCampaign also sets "timeout". Empty means undecided, and both OnResult and
    // the timeout test depend on that.
    std::string result;           // "", "won", "lost"
    bool onResultScreen = false;  // the result is in; the level counts as finished when its screen goes
    SimWaitingTaps forward;
    // These figures are frozen when the result comes in, because the frame counter runs on while
    // the result screen is up.
    double resultTime = 0;
    uint64_t resultFrames = 0;
    int resultBuildingsLost = 0, resultConnections = 0;
    bool playing = false;
    // Campaign time at which play began in this level; the zero point for action times.
    double playStart = 0;
    // Value of `frames` when the level's scene was built; the level's length and the frame limits
    // count from here.
    uint64_t framesAtStart = 0;
    // Index of the first action not yet tried in this level.
    size_t nextAction = 0;
    int finished = 0;
    // Ticks since the campaign began; never reset between levels.
    uint64_t frames = 0;

    // Multiplying the frame count, rather than adding dt on each tick, keeps rounding errors from
    // piling up over a long campaign.
    double Now() const { return static_cast<double>(frames) * opts.dt; }

    // Stamps the event with the current campaign time, so callers pass only the members of the
    // event itself.
    void Record(Json e) {
        Json line = Json::Object();
        line.Set("t", Json(RoundTime(Now())));
        for (const JsonMember& m : e.Members()) line.Set(m.key, m.value);
        events.push_back(line.Dump());
    }

    // The game flow calls this to build each level it has chosen. It clears what belonged to the
    // previous level before subscribing to the new level manager. The callbacks capture `this`, so
    // the Run must outlive that manager.
    void OnLevelSceneBuilt(LevelRequest request) {
        request.createBots = !opts.noBots;
        scene = BuildLevelScene(request);
        levelNumber = request.context.levelNumber;
        levelName = request.levelName;
        result.clear();
        playing = false;
        nextAction = 0;
        framesAtStart = frames;
        // The level number shifts the seed: seed 5 on level 3 gives 5 + 7919 * 3 = 23762, and the
        // same seed and level give the same player seed again.
        if (opts.autoplay)  // a human-paced player makes other draws on every level
            AddAutoplayPlayer(GameObject::Create("Autoplay"), opts.autoplayModel,
                              opts.seed + 7919 * levelNumber);
        LevelManager* lm = scene.levelManager.Get();
        if (!lm) return;
        lm->BuildingCaptured.Add([this](Building* b, BuildingTeam oldTeam, Building* from) {
            Record(Json::FromMembers({{"event", "captured"},
                                      {"building", b->id},
                                      {"oldTeam", static_cast<int>(oldTeam)},
                                      {"newTeam", static_cast<int>(b->team)},
                                      {"from", from ? Json(from->id) : Json()}}));
        });
        lm->BuildingLinked.Add([this](Building* from, Building* to) {
            Record(Json::FromMembers({{"event", "linked"},
                                      {"from", from->id},
                                      {"to", to->id},
                                      {"team", static_cast<int>(from->team)}}));
        });
        // The level controller tells the game flow first, so the progress read here is already saved.
        lm->LevelEnded.Add(LevelEndPhase::Observers, "Simulator",
                           [this](const LevelOutcome& outcome) { OnResult(outcome.Won() ? "won" : "lost"); });
        Record(Json::FromMembers({{"event", "levelStarted"}, {"level", levelNumber}, {"name", levelName}}));
    }

    // The first outcome stands and later ones are ignored. The level is not counted yet:
    // OnScreenHidden does that once the result screen has gone.
    void OnResult(const std::string& r) {
        if (!result.empty()) return;
        result = r;
        TakeResultFigures();
        // The result screen comes up now; pressing its forward button leads on.
        onResultScreen = true;
        forward.Add({}, 0);
    }

    // Time runs from the building of the scene, not from the start of play. Built at frame 100 and
    // ended at frame 1900 with dt = 1/60, a level has 1800 frames and 30 s. Without a level
    // manager both counts are 0.
    void TakeResultFigures() {
        const LevelManager* lm = scene.levelManager.Get();
        resultTime = RoundTime(static_cast<double>(frames - framesAtStart) * opts.dt);
        resultFrames = frames - framesAtStart;
        resultBuildingsLost = lm ? lm->nbBuildingsLost() : 0;
        resultConnections = lm ? lm->ConnectionsCount() : 0;
    }

    // Called for every screen that is hidden, so it first rules out other moments and other
    // screens. Clearing onResultScreen keeps a second hide from counting the level twice.
    void OnScreenHidden(const BaseScreenUi* screen) {
        if (!onResultScreen) return;
        const std::string cls = screen->ScreenClass();
        if (cls != CampaignModeLevelCompleteUi::kScreenClass &&
            cls != BattleModeLevelCompleteUi::kScreenClass && cls != GameOverUi::kScreenClass)
            return;
        // The screen has led on (its rewards paid and saved, a skip counted): the level is done.
        onResultScreen = false;
        FinishLevel();
    }

    // Expects `result` and the result figures to be set already. `finished` serves as the
    // zero-based index of the record and is raised last.
    void FinishLevel() {
        const double time = resultTime;
        Json progress = ProgressJson();
        levels.Push(Json::FromMembers({{"index", finished},
                                       {"level", levelNumber},
                                       {"name", levelName},
                                       {"result", result},
                                       {"time", Json(time)},
                                       {"frames", Json(resultFrames)},
                                       {"buildingsLost", resultBuildingsLost},
                                       {"connections", resultConnections}}));
        Json line = Json::FromMembers({{"event", "levelResult"}, {"level", levelNumber}, {"result", result}});
        line.Set("progress", progress);
        Record(std::move(line));
        // Progress goes to stderr because RunCampaign may print the state JSON to stdout. The
        // campaign count can be dereferenced here since PlayCampaign fills it in even when the
        // caller left it empty.
        std::fprintf(stderr, "campaign: %d/%d level %d (%s) %s after %.1f s; LevelProgress %d\n",
                     finished + 1, *opts.campaign, levelNumber, levelName.c_str(), result.c_str(), time,
                     static_cast<int>(progress["LevelProgress"].AsInt()));
        ++finished;
    }

    // Runs after each tick. The first call that finds play started fixes the zero point for action
    // times; before that no action is due.
    void ApplyDueActions() {
        LevelManager* lm = scene.levelManager.Get();
        if (!lm) return;
        if (!playing && lm->IsPlayStarted()) {
            playing = true;
            playStart = Now();
        }
        if (!playing) return;
        // Takes all steps that are due in this frame. The 1e-9 absorbs rounding in the
        // subtraction: a step at 0.3 still fires when the difference comes out as 0.2999999999.
        while (nextAction < actions.size() && actions[nextAction].t <= Now() - playStart + 1e-9) {
            // The index moves on before the buildings are looked up, so a step that finds no
            // building is dropped for this level and not retried.
            const CampaignAction& a = actions[nextAction++];
            Building* from = lm->GetBuildingByID(a.from);
            Building* to = lm->GetBuildingByID(a.to);
            if (!from || !to) continue;  // another level's buildings
            if (a.connect)
                from->AttemptConnectTo(to);
            else
                from->AttemptDisconnectFrom(to);
        }
    }
};

}  // namespace

// Returns 3 with `error` set and leaves `state` and `events` alone when the campaign cannot run. A
// campaign that stalls part-way returns 0 with what was played so far, and `error` may then be set
// as well.
int PlayCampaign(const SimOptions& opts, Json& state, std::vector<std::string>& events, std::string* error) {
    const int count = opts.campaign.value_or(1);
    if (count < 1) {
        *error = "--campaign needs at least one level";
        return 3;
    }
    Run run;
    run.opts = opts;
    run.opts.campaign = count;
    // Both input files are read and checked before the world is reset, so a bad file ends the call
    // with nothing to undo.
    if (!opts.actionsFile.empty()) {
        auto actions = ParseCampaignActions(opts.actionsFile, error);
        if (!actions) return 3;
        run.actions = std::move(*actions);
    }
    std::string tuningText;
    if (!opts.tuningFile.empty()) {
        auto text = ReadText(opts.tuningFile, error);
        if (!text) return 3;
        JsonError jerr;
        // Parsed only to check it is a JSON object; the override below receives the original text.
        auto doc = Json::Parse(*text, opts.tuningFile, &jerr);
        if (!doc || !doc->IsObject()) {
            *error = doc ? opts.tuningFile + ": the tuning must be a JSON object of records by type name"
                         : jerr.ToString();
            return 3;
        }
        tuningText = std::move(*text);
    }

    // A fresh world with repeatable time; the store is the player's (or memory).
    ResetHeadlessWorld(opts, true);
    // Has to come before Tamber::Initialize, which starts the tuning that the boot scene waits
    // for.
    if (!tuningText.empty()) Tamber::SetTuningOverride(tuningText, opts.tuningFile);
    if (!LevelCohortCategory::Shipped()) {
        *error = "no level catalogue can be loaded (data/catalogues/cohorts.json)";
        Engine::Reset();
        return 3;
    }

    // Boot as the game does: the boot scene waits for the tuning, then "Main" brings the game flow, whose
    // first frame starts the current level; the screen set shows the HUD and the result screens.
    GameFlowScenes::Register();
    GameUi::Install();
    // Only hiding matters: a result screen that goes away is what completes a level.
    const int screenListener = GameUi::ScreenShownChanged.Add([&run](BaseScreenUi* screen, bool shown) {
        if (screen && !shown) run.OnScreenHidden(screen);
    });
    const int minigameListener = EconomyBridge::MinigameRequested.Add(
        [&run](const std::string& placement, const std::string& minigame) {
            run.Record(
                Json::FromMembers({{"event", "minigame"}, {"placement", placement}, {"minigame", minigame}}));
        });
    // The flow still chooses the level, but the Run builds it, which is how it gets hold of the
    // scene and its level manager. Set before the first tick so that the first level is caught
    // too.
    GameFlowScenes::SetLevelSceneBuilder([&run](const LevelRequest& r) { run.OnLevelSceneBuilt(r); });
    Engine::Get().LoadScene(SceneNames::kPreload);
    Tamber::Initialize();
    GameObject* audio = GameObject::Create("AudioManager");
    GameObject::DontDestroyOnLoad(audio);
    audio->AddComponent<AudioManager>();

    // The limit is rounded up to whole frames: 10.5 becomes 11. Subtracting 1e-9 keeps a rounding
    // error from adding a frame, so 3600.0000000001 gives 3600.
    const uint64_t maxFramesPerLevel = static_cast<uint64_t>(std::ceil(opts.seconds / opts.dt - 1e-9));
    // Stays true once a GameManager has been seen, which tells a boot that never finished from a
    // flow that stalled later.
    bool configured = false;
    while (run.finished < count) {
        // Taps are handled before the tick so that the frame can react to them. The forward button
        // is pressed only while a result screen is awaited.
        SimReleaseTaps();
        if (run.onResultScreen) run.forward.Step(run.Now(), [&run](Json e) { run.Record(std::move(e)); });
        // Between levels the game waits at home (the world map and the main menu): play on from there.
        if (!run.onResultScreen && !run.scene.levelManager.Get() && SimTappable(kHomePlay))
            SimTap(kHomePlay, [&run](Json e) { run.Record(std::move(e)); });
        // The counter goes up after the tick, so events raised inside the first tick carry t = 0,
        // while ApplyDueActions below already sees the new time.
        Engine::Get().Tick(opts.dt);
        ++run.frames;
        if (!configured && GameManager::Instance()) configured = true;
        run.ApplyDueActions();
        // The game passes over a catalogue entry it cannot play; a campaign run is a check of the
        // catalogue, so it stops there and says which file and why.
        if (GameManager* gm = GameManager::Instance(); gm && !gm->UnplayableLevels().empty()) {
            const GameManager::UnplayableLevel& bad = gm->UnplayableLevels().front();
            *error = fmt::format("campaign level {} cannot be played: {}", bad.levelNumber, bad.problem);
            Engine::Reset();
            Clock::SetReal();
            Tamber::SetClock(nullptr);
            return 3;
        }
        // The last level can finish inside the tick above; leaving here keeps the limits below
        // from being applied to a campaign that is complete.
        if (run.finished >= count) break;
        // Only an undecided level can time out. With a limit of 3600 frames, frame 3600 is still
        // allowed and 3601 ends the run.
        if (run.scene.levelManager.Get() && run.result.empty() &&
            run.frames - run.framesAtStart > maxFramesPerLevel) {
            run.result = "timeout";
            // The figures must be taken before FinishLevel, which would otherwise record those of
            // the level before.
            run.TakeResultFigures();
            run.FinishLevel();
            break;  // the flow cannot go on past a level that does not end
        }
        // The result screen gets an allowance of its own: with a result at frame 1800 of the level
        // and a limit of 3600, it trips after frame 5400.
        if (run.onResultScreen && run.frames - run.framesAtStart > run.resultFrames + maxFramesPerLevel) {
            *error = "the result screen did not lead on";
            break;
        }
        // A fixed count of frames, independent of the limit per level: 10 s of game time at dt =
        // 1/60.
        if (!configured && run.frames > 600) {
            *error = "the game flow did not start (the boot scene never opened \"Main\")";
            Engine::Reset();
            return 3;
        }
        // Counts from the last scene built, or from the start of the campaign when there has been
        // none.
        if (!run.scene.levelManager.Get() && configured &&
            run.frames - run.framesAtStart > maxFramesPerLevel) {
            *error = "the game flow stopped choosing levels";
            break;
        }
    }

    state = Json::Object();
    // The overall result is that of the last level recorded, or "playing" when none was finished.
    state.Set("result", run.levels.empty() ? Json("playing") : run.levels[run.levels.size() - 1]["result"]);
    state.Set("levels", run.levels);
    // Read before Engine::Reset, while a live GameManager can still answer.
    state.Set("progress", ProgressJson());
    events = std::move(run.events);
    GameUi::ScreenShownChanged.Remove(screenListener);
    EconomyBridge::MinigameRequested.Remove(minigameListener);
    Engine::Reset();
    // The clocks are process-wide, so they are put back for whatever runs next in the same
    // process.
    Clock::SetReal();
    Tamber::SetClock(nullptr);
    return 0;
}

// Returns 3 when the campaign cannot run or an output cannot be written. Lost levels and timeouts
// still return 0; they show in the state.
int RunCampaign(const SimOptions& opts) {
    Json state;
    std::vector<std::string> events;
    std::string error;
    if (PlayCampaign(opts, state, events, &error) != 0) {
        std::fprintf(stderr, "lumenfall-sim: %s\n", error.c_str());
        return 3;
    }
    // Code 0 with a message means the campaign stopped early; the message is printed and the
    // partial results are still written.
    if (!error.empty()) std::fprintf(stderr, "lumenfall-sim: %s\n", error.c_str());
    const std::string text = state.Dump(2) + "\n";
    if (opts.stateOut.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
    } else {
        std::ofstream out(opts.stateOut, std::ios::binary | std::ios::trunc);
        out << text;
        // A failed open leaves the stream in a failed state and makes the write do nothing, so
        // this one test covers that case too.
        if (!out) {
            std::fprintf(stderr, "lumenfall-sim: %s: the state cannot be written\n", opts.stateOut.c_str());
            return 3;
        }
    }
    if (!opts.eventsOut.empty()) {
        std::ofstream out(opts.eventsOut, std::ios::binary | std::ios::trunc);
        // One JSON object per line. Opening with trunc means a campaign without events leaves an
        // empty file, not an old one.
        for (const std::string& e : events) out << e << "\n";
        if (!out) {
            std::fprintf(stderr, "lumenfall-sim: %s: the events cannot be written\n", opts.eventsOut.c_str());
            return 3;
        }
    }
    return 0;
}

}  // namespace lf
