// Bots on real levels built by the level loader: the script runner (timing, missing buildings, captured
// sources, takeover), the brain's waits at different game speeds, and the brain chosen per game mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/BattleDifficulty.h"
#include "ai/Bot.h"
#include "ai/BotAction.h"
#include "ai/BotManager.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "levels/LevelScene.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "progression/GameManager.h"

namespace lf {
namespace {

// The frame length that every run in these tests ticks with. A wait can only end on a frame
// boundary, so the time checks below allow an error of one such frame.
constexpr double kDt = 1.0 / 60.0;

// Five buildings on a circle (so every one reaches every other): 1 RED, 2 and 3 neutral, 4 BLUE, 5 RED.
std::string Level(const std::string& bots) {
    // `bots` is pasted unescaped between the brackets of the "bots" array, so it must be a valid
    // JSON object, or several separated by commas.
    return R"({
      "buildings": [
        {"team": 2, "type": 0, "id": 1, "startScore": 30, "maxScore": 65},
        {"team": 0, "type": 0, "id": 2, "startScore": 5, "maxScore": 65},
        {"team": 0, "type": 0, "id": 3, "startScore": 5, "maxScore": 65},
        {"team": 1, "type": 0, "id": 4, "startScore": 10, "maxScore": 65},
        {"team": 2, "type": 0, "id": 5, "startScore": 20, "maxScore": 65}
      ],
      "buildings_pos": [{"x": 0, "y": 0, "z": 6}, {"x": 5.7, "y": 0, "z": 1.9}, {"x": 3.5, "y": 0, "z": -4.9},
                        {"x": -3.5, "y": 0, "z": -4.9}, {"x": -5.7, "y": 0, "z": 1.9}],
      "bots": [)" +
           bots + R"(]
    })";
}

// A link as it was made: `t` counts seconds of game time from the end of Load, not from the start
// of the engine.
struct LinkEvent {
    double t;
    int from;
    int to;
};

class BotLevel : public ::testing::Test {
protected:
    // The fixed random seed makes the brain's picks repeat from run to run. The log sink captures
    // this fixture, so it must not stay installed after the test.
    void SetUp() override {
        Engine::Reset();
        GameManager::ResetShared();
        Random::InitState(3);
        Bot::SetDebugLogSink([this](std::string_view line) { debug.emplace_back(line); });
    }
    // The sink goes first, since it points into this fixture and the resets after it may still
    // log. The fallback mode and the difficulty override are global too and would otherwise leak
    // into the next test.
    void TearDown() override {
        Bot::SetDebugLogSink(nullptr);
        SetBotFallbackGameMode(EGameMode::CAMPAIGN);
        BattleDifficulty::SetOverride(std::nullopt);
        GameManager::ResetShared();
        Engine::Reset();
    }

    // Builds the level and runs until its bots exist (the loader makes them one frame after the buildings).
    void Load(const std::string& bots, EGameMode mode = EGameMode::CAMPAIGN) {
        // The mode is given both as the bots' fallback and in the request, so the two sources
        // agree. It is set before the scene is built because the bots appear during the frames run
        // below.
        SetBotFallbackGameMode(mode);
        LevelRequest request;
        request.sceneName = "JSONLevels";
        request.context.mode = mode;
        request.levelData = Level(bots);
        request.levelName = "bot_test";
        scene = BuildLevelScene(request);
        scene.levelManager->requireGameManager = false;
        // Stops at the first frame that has a bot, so the time taken afterwards is the moment the
        // bots appeared. The cap of 10 frames turns a level without bots into a failed check
        // instead of an endless loop.
        for (int i = 0; i < 10 && GameObject::FindObjectsOfType<Bot>().empty(); ++i) Engine::Get().Tick(kDt);
        ASSERT_FALSE(GameObject::FindObjectsOfType<Bot>().empty());
        initTime = Time::time();
        // Records links from here on, whoever makes them: a script step, the brain or the test
        // itself. Links made directly by a test therefore count as well.
        scene.levelManager->BuildingLinked.Add([this](Building* f, Building* t) {
            links.push_back({Time::time() - initTime, f->id, t->id});
        });
    }
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame. For 0.25 s the quotient is about 15, and plain
        // truncation could turn 14.999 into 14 and lose a frame.
        const int frames = static_cast<int>(seconds / kDt + 0.5);
        for (int i = 0; i < frames; ++i) Engine::Get().Tick(kDt);
    }
    // Needs at least one live bot, which Load has checked: front() of an empty list is undefined.
    Bot* FirstBot() { return GameObject::FindObjectsOfType<Bot>().front(); }
    Building* B(int id) { return scene.levelManager->GetBuildingByID(id); }
    // Matches any part of a line, so a test can look for the fixed words and leave out building
    // names.
    bool Logged(const std::string& text) const {
        for (const auto& l : debug)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    int LinksFrom(int id) const {
        int n = 0;
        for (const auto& l : links) n += l.from == id;
        return n;
    }

    LevelScene scene;
    double initTime = 0;
    std::vector<LinkEvent> links;
    std::vector<std::string> debug;
};

TEST_F(BotLevel, ScriptStepsHappenAfterTheSumOfTheirWaits) {
    // Steps at 0.5, 0.5 + 1.25 and 0.5 + 1.25 + 0.3 seconds after one frame; no takeover, so these are the
    // only links the bot makes.
    Load(R"({"team": 2, "minDecisionMakingTime": 0.2, "maxDecisionMakingTime": 0.3, "allowTakeover": false,
             "botActions": [{"actionType": 0, "waitTime": 0.5, "fromBuildingID": 1, "toBuildingID": 2},
                            {"actionType": 2, "waitTime": 1.25, "fromBuildingID": 1, "toBuildingID": 3},
                            {"actionType": 0, "waitTime": 0.3, "fromBuildingID": 5, "toBuildingID": 3}]})");
    // The last step is due near 2.07 s. The remaining four seconds would expose any link made
    // after the script has ended.
    Run(6);
    // Three steps but two links: the middle one, of type 2, only waits. Its 1.25 s still count
    // towards the third step, expected at 0.017 + 0.5 + 1.25 + 0.3 = 2.067 s.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].from, 1);
    EXPECT_EQ(links[0].to, 2);
    EXPECT_NEAR(links[0].t, kDt + 0.5, kDt + 1e-6);
    EXPECT_EQ(links[1].from, 5);
    EXPECT_EQ(links[1].to, 3);
    EXPECT_NEAR(links[1].t, kDt + 0.5 + 1.25 + 0.3, kDt + 1e-6);
    EXPECT_TRUE(Logged("Action index 0 started"));
    EXPECT_TRUE(Logged("Waiting 1.25s for next WAIT"));
    EXPECT_TRUE(Logged("Connecting "));
    EXPECT_FALSE(FirstBot()->IsRunning());
}

struct EarlyEndCase {
    std::string name;
    std::string step;      // the first step of the script
    std::string logLine;   // what the runner logs when it gives up
    bool blueTakesSource;  // building 1 is handed to the player before the step
};

class BotScriptEnds : public BotLevel, public ::testing::WithParamInterface<EarlyEndCase> {};

TEST_P(BotScriptEnds, AndTheBrainTakesOverOrNot) {
    const EarlyEndCase& c = GetParam();
    for (bool takeover : {true, false}) {
        SCOPED_TRACE(takeover ? "takeover" : "no takeover");
        // The framework runs SetUp once per test, but this body plays two levels, so each pass
        // rebuilds the fixture by hand. SetUp does not empty `links` and `debug`, hence the two
        // clears.
        TearDown();
        SetUp();
        links.clear();
        debug.clear();
        Load(
            std::string(
                R"({"team": 2, "minDecisionMakingTime": 0.2, "maxDecisionMakingTime": 0.4, "allowTakeover": )") +
            (takeover ? "true" : "false") + R"(, "botActions": [)" + c.step +
            R"(, {"actionType": 0, "waitTime": 0.1, "fromBuildingID": 5, "toBuildingID": 2}]})");
        // The bot already exists but its first step is still waiting 0.2 s, so the capture falls
        // between planning the step and carrying it out.
        if (c.blueTakesSource) B(1)->SetTeam(BuildingTeam::BLUE);
        // The first step gives up near 0.22 s, and a second one would follow 0.1 s later, near
        // 0.32 s. The 0.35 s bound below catches that one, yet lets the brain choose 5 -> 2
        // itself, since its shortest pause of 0.2 s puts its first decision after 0.41 s.
        Run(1.5);
        EXPECT_TRUE(Logged(c.logLine)) << c.name;
        // The step after the failing one never ran.
        for (const LinkEvent& l : links) EXPECT_FALSE(l.from == 5 && l.to == 2 && l.t < 0.35) << c.name;
        Bot* bot = FirstBot();
        if (takeover) {
            EXPECT_TRUE(bot->BrainRunning()) << c.name;
            // With pauses of 0.2 to 0.4 s this gives the brain at least about twenty decisions,
            // enough for a random choice to use building 5.
            Run(8);
            EXPECT_GT(LinksFrom(5), 0) << c.name << ": the brain plays on";
        } else {
            EXPECT_FALSE(bot->IsRunning()) << c.name;
            Run(20);
            // Building 1 is counted too: it is either still the bot's or, in the captured case,
            // owned by a player whom nobody moves here.
            EXPECT_EQ(LinksFrom(5) + LinksFrom(1), 0)
                << c.name << ": a bot whose script ended never acts again";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BotScriptEnds,
    ::testing::Values(
        EarlyEndCase{"wait step with an unknown target id",
                     R"({"actionType": 2, "waitTime": 0.2, "fromBuildingID": 1, "toBuildingID": 99})",
                     "Exiting action loop. missing building in action 0", false},
        EarlyEndCase{"wait step with an unknown source id",
                     R"({"actionType": 2, "waitTime": 0.2, "fromBuildingID": 42, "toBuildingID": 2})",
                     "Exiting action loop. missing building in action 0", false},
        EarlyEndCase{"link step whose source was captured",
                     R"({"actionType": 0, "waitTime": 0.2, "fromBuildingID": 1, "toBuildingID": 2})",
                     "not the same team!", true}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Test names may hold only letters, digits and underscores, so "link step whose source was
        // captured" becomes "link_step_whose_source_was_captured". The cast matters because
        // isalnum is undefined for negative char values.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(BotLevel, ARefusedStepDoesNotEndTheScript) {
    // 1 -> 1 is refused (a building cannot link to itself); the next step still runs.
    Load(R"({"team": 2, "minDecisionMakingTime": 1, "maxDecisionMakingTime": 1, "allowTakeover": false,
             "botActions": [{"actionType": 0, "waitTime": 0.1, "fromBuildingID": 1, "toBuildingID": 1},
                            {"actionType": 1, "waitTime": 0.1, "fromBuildingID": 1, "toBuildingID": 2},
                            {"actionType": 0, "waitTime": 0.1, "fromBuildingID": 1, "toBuildingID": 2}]})");
    // The steps fall near 0.12, 0.22 and 0.32 s. The second one removes a link that was never
    // made, which must not end the script either.
    Run(1);
    EXPECT_TRUE(Logged("Disconnecting from "));
    // A refused link raises no BuildingLinked event, so only the third step is recorded.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].to, 2);
}

TEST_F(BotLevel, ASecondInitReplacesTheRoutineAndStopHaltsTheBot) {
    Load(R"({"team": 2, "minDecisionMakingTime": 1, "maxDecisionMakingTime": 1, "allowTakeover": true,
             "botActions": [{"actionType": 0, "waitTime": 0.5, "fromBuildingID": 1, "toBuildingID": 2}]})");
    Bot* bot = FirstBot();
    Run(0.25);
    // Restarts the script from its first step. The old routine would have linked at about 0.52 s;
    // the new one is due at about 0.25 + 0.52 = 0.77 s, so the checks at 0.65 s and 0.9 s tell
    // them apart.
    bot->Init();  // what the level does at play start
    Run(0.4);
    EXPECT_TRUE(links.empty()) << "the first script was replaced, so its step at 0.5 s did not run";
    Run(0.25);
    ASSERT_EQ(links.size(), 1u) << "the restarted script runs its step once";
    // The brain has taken over but pauses for 1 s first, so the single link counted above can only
    // be the script's.
    EXPECT_TRUE(bot->BrainRunning());
    bot->Stop();
    EXPECT_FALSE(bot->IsRunning());
    const size_t before = links.size();
    // Long enough for several decisions at one per second, had the brain kept running.
    Run(5);
    EXPECT_EQ(links.size(), before) << "a stopped bot makes no move";
}

TEST_F(BotLevel, CampaignBotsGetTheBaseBrainWithTheFileRange) {
    Load(R"({"team": 2, "minDecisionMakingTime": 1.5, "maxDecisionMakingTime": 2.5, "allowTakeover": true})");
    Bot* bot = FirstBot();
    EXPECT_FALSE(bot->IsDeep());
    EXPECT_EQ(bot->gameObject().name(), "RED_BOT");
    ASSERT_NE(bot->botAction(), nullptr);
    EXPECT_EQ(bot->botAction()->decisionMakingTimeRange, (FloatRange{1.5f, 2.5f}));
    // A campaign bot has no start delay: its first decision comes after one ordinary pause.
    EXPECT_EQ(bot->botAction()->startDecisionMakingTimeRange, (FloatRange{0, 0}));
    EXPECT_EQ(bot->botAction()->decisionCapacity, -1);
}

TEST_F(BotLevel, BattleModeSkipsTheScriptAndPlaysTheDeepBrainAfterItsStartDelay) {
    BattleDifficulty::SetOverride(10.f);  // the hardest config
    Load(R"({"team": 2, "minDecisionMakingTime": 5, "maxDecisionMakingTime": 5, "allowTakeover": false,
             "botActions": [{"actionType": 0, "waitTime": 0.05, "fromBuildingID": 5, "toBuildingID": 2}]})",
         EGameMode::BATTLE);
    Bot* bot = FirstBot();
    ASSERT_TRUE(bot->IsDeep());
    // The brain runs at once although the level forbids takeover, because in this mode there is no
    // script to take over from.
    EXPECT_TRUE(bot->BrainRunning());
    const auto& datas = BotManager::GetOrCreate().botActionDatas();
    // Looked up with the same difficulty, 10, as the override, so it must be the config the bot
    // was given. The level file's 5 s range plays no part.
    const BotActionConfig& hardest =
        datas[BotManager::GetOrCreate().ChooseActionDataIndex(10)].BotActionConfig();
    EXPECT_EQ(bot->botAction()->decisionMakingTimeRange, hardest.decisionMakingTimeRange);
    // The first decision needs the start delay and then one pause, so it cannot come before the
    // sum of both minimums. Stopping two frames short absorbs rounding to frames.
    const double earliest = hardest.startDecisionMakingTimeRange.min + hardest.decisionMakingTimeRange.min;
    Run(earliest - 2 * kDt);
    EXPECT_TRUE(links.empty()) << "no script step, and no decision before the start delay";
    // Runs past the sum of both maximums, so the first decision is due whatever was drawn from the
    // two ranges.
    Run(hardest.startDecisionMakingTimeRange.max + hardest.decisionMakingTimeRange.max + 0.1);
    EXPECT_FALSE(links.empty());
    EXPECT_FALSE(Logged("Action index")) << "the script runner never ran";
}

TEST_F(BotLevel, DailyChallengeRunsTheScriptThenTheDeepBrain) {
    BattleDifficulty::SetOverride(0.f);
    Load(R"({"team": 2, "minDecisionMakingTime": 5, "maxDecisionMakingTime": 5, "allowTakeover": true,
             "botActions": [{"actionType": 0, "waitTime": 0.2, "fromBuildingID": 5, "toBuildingID": 2}]})",
         EGameMode::DAILY_CHALLENGE);
    Bot* bot = FirstBot();
    EXPECT_TRUE(bot->IsDeep());
    // The only step is due at about 0.22 s, so the handover to the brain has to happen within this
    // run too.
    Run(0.3);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_NEAR(links[0].t, kDt + 0.2, kDt + 1e-6);
    EXPECT_TRUE(bot->BrainRunning());
}

// The brain's pause is r × (2 − speed): r at speed 1, nothing at speed 2 (a decision every frame),
// 2r at speed 0 (a tutorial popup holds the speed at 0 but the bot decides on).
TEST_F(BotLevel, DecisionWaitsFollowTheGameSpeed) {
    EXPECT_DOUBLE_EQ(BotAction::DecisionWait(1.5f, 1.f), 1.5);
    EXPECT_DOUBLE_EQ(BotAction::DecisionWait(1.5f, 2.f), 0.0);
    // The result is not clamped: 1.5 × (2 − 3) gives −1.5.
    EXPECT_DOUBLE_EQ(BotAction::DecisionWait(1.5f, 3.f), -1.5);
    EXPECT_DOUBLE_EQ(BotAction::DecisionWait(1.5f, 0.f), 3.0);

    struct Case {
        float speed;
        int decisionsAfter4s;
    };
    // Start wait 0.5 s, r = 1 s, frames of 0.1 s.
    for (Case c : {Case{1.f, 3} /* 1.5, 2.5, 3.5 */, Case{0.f, 1} /* 2.5, then 4.5 */,
                   Case{2.f, 35} /* every frame from 0.6 s on */}) {
        Engine::Reset();
        GameManager::SetSpecialSpeed(c.speed);
        BotBaseAction brain;
        BotActionConfig config;
        config.decisionMakingTimeRange = {1, 1};
        // This wait does not scale with the game speed: it takes 0.5 s in all three cases, and
        // only the pauses between decisions change.
        config.startDecisionMakingTimeRange = {0.5f, 0.5f};
        config.maxDecisionCapacity = -1;
        brain.Init(config);
        // The bot only hosts the routine. It is never given a script, and the scene has no
        // buildings, so the count measures timing alone.
        Bot* host = GameObject::Create("host")->AddComponent<Bot>();
        host->StartRoutine(brain.BrainLoop(BuildingTeam::RED));
        for (int i = 0; i < 40; ++i) Engine::Get().Tick(0.1);
        EXPECT_EQ(brain.decisionCount(), c.decisionsAfter4s) << "speed " << c.speed;
        // A paused game (time scale 0) stops the clock of every wait.
        Time::SetTimeScale(0);
        const int before = brain.decisionCount();
        for (int i = 0; i < 30; ++i) Engine::Get().Tick(0.1);
        EXPECT_EQ(brain.decisionCount(), before) << "speed " << c.speed;
        Time::SetTimeScale(1);
        // The loop works on `brain`, a local of this pass, so the routine has to stop before
        // `brain` goes out of scope.
        host->StopAllRoutines();
    }
    GameManager::SetNormalSpeed();
}

TEST_F(BotLevel, ATeamWithoutBuildingsMakesNoMoveButKeepsDeciding) {
    Load(R"({"team": 3, "minDecisionMakingTime": 0.2, "maxDecisionMakingTime": 0.2, "allowTakeover": true})");
    Bot* bot = FirstBot();
    Run(3);
    EXPECT_TRUE(links.empty());
    // Three seconds at 0.2 s hold about 14 decisions once each pause is rounded up to whole
    // frames; asking for 10 leaves slack. A decision counts even when it finds no move.
    EXPECT_GE(bot->botAction()->decisionCount(), 10);
}

// Base decisions on the real buildings: a building with all its slots used offers only its links for
// removal, an existing link is never a connection candidate, a frozen building offers nothing.
TEST_F(BotLevel, CandidatesOnRealBuildings) {
    Load(
        R"({"team": 2, "minDecisionMakingTime": 100, "maxDecisionMakingTime": 100, "allowTakeover": false})");
    Building* a = B(1);  // score 30: three slots
    Building* e = B(5);  // score 20: two slots
    ASSERT_TRUE(a->AttemptConnectTo(B(2)));
    ASSERT_TRUE(e->AttemptConnectTo(B(3)));
    ASSERT_TRUE(e->AttemptConnectTo(B(4)));
    BotBaseAction brain;
    BotActionConfig config;
    config.maxDecisionCapacity = -1;
    brain.Init(config);
    brain.GatherCandidates(BuildingTeam::RED);
    for (const auto& [f, t] : brain.availableConnections()) {
        EXPECT_FALSE(f->IsConnectedTo(t));
        EXPECT_NE(f, e) << "a building with every slot used makes no new link";
    }
    // One of building 1's three slots is taken and 2 is already linked, which leaves three
    // targets. Building 5 is among them: feeding a building of the same team is a valid candidate.
    EXPECT_EQ(brain.availableConnections().size(), 3u);     // 1 -> 3, 4, 5
    EXPECT_EQ(brain.availableDisconnections().size(), 3u);  // 1 -> 2, 5 -> 3, 5 -> 4

    a->SetFreeze(true, Building::FreezeOrigin::POWER_UP);
    e->SetFreeze(true, Building::FreezeOrigin::POWER_UP);
    // A fresh brain, so that empty lists prove the freeze was respected and nothing is left from
    // the first gathering.
    BotBaseAction frozen;
    frozen.Init(config);
    frozen.GatherCandidates(BuildingTeam::RED);
    EXPECT_TRUE(frozen.availableConnections().empty());
    EXPECT_TRUE(frozen.availableDisconnections().empty());
}

TEST_F(BotLevel, DeepDecisionsScoreEveryCandidateAndKeepTheRunningMaximum) {
    BattleDifficulty::SetOverride(10.f);
    Load(R"({"team": 2, "minDecisionMakingTime": 100, "maxDecisionMakingTime": 100, "allowTakeover": false})",
         EGameMode::BATTLE);
    FirstBot()->Stop();
    BotDeepAction brain;
    // A copy, so lifting the candidate limit below does not alter the manager's shared table.
    BotActionConfig config = BotManager::GetOrCreate().botActionDatas().back().BotActionConfig();
    config.maxDecisionCapacity = -1;  // every candidate
    brain.Init(config);
    brain.Decide(BuildingTeam::RED);
    const auto& values = brain.lastDecisionValues();
    // Two RED buildings with four targets each. No link exists yet, so there is nothing to remove
    // among the candidates.
    ASSERT_EQ(values.size(), 8u);  // 1 -> 2..5 and 5 -> 1..4
    float best = 0;
    for (const auto& v : values) best = std::max(best, v.value);
    EXPECT_FLOAT_EQ(brain.maxDecisionValue(), best);
    // Needs at least one value above zero: with a best of 0 the division gives NaN, which never
    // compares equal.
    for (const auto& v : values) EXPECT_FLOAT_EQ(v.normalizedValue, v.value / best);
    EXPECT_GE(brain.lastTickets().size(), values.size());
    EXPECT_EQ(brain.lastDecision().kind, BotAction::DecisionKind::CONNECT);
    // Decide carries out its choice at once: the link is recorded although no frame has run since
    // the call.
    EXPECT_EQ(links.size(), 1u);
}

// A bot left alone against a player who does nothing takes the level.
TEST_F(BotLevel, ABotAloneAgainstAnIdlePlayerWins) {
    Load(R"({"team": 2, "minDecisionMakingTime": 0.5, "maxDecisionMakingTime": 1.5, "allowTakeover": true})");
    bool failed = false;
    scene.levelManager->LevelEnded.Add(LevelEndPhase::Observers, "test",
                                       [&](const LevelOutcome& o) { failed = !o.Won(); });
    scene.levelManager->OnPlayPressed(false);
    // Gives the bot at most 300 seconds of game time, 18,000 frames, and stops early on a loss. A
    // win by the player leaves `failed` false, so the check after the loop fails.
    for (int i = 0; i < 300 * 60 && !failed; ++i) Engine::Get().Tick(kDt);
    EXPECT_TRUE(failed);
    EXPECT_EQ(B(4)->team, BuildingTeam::RED);
}

}  // namespace
}  // namespace lf
