#include "ai/Bot.h"

#include <fmt/format.h>

#include "ai/BotAction.h"
#include "ai/BotManager.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Time.h"

namespace lf {

namespace {
std::function<void(std::string_view)> g_debugLogSink;

const char* ActionTypeName(Bot::ActionType t) {
    switch (t) {
        case Bot::ActionType::CONNECT:
            return "CONNECT";
        case Bot::ActionType::DISCONNECT:
            return "DISCONNECT";
        case Bot::ActionType::WAIT:
            return "WAIT";
    }
    return "UNKNOWN";
}

std::string BuildingName(const Building* b) {
    return b ? b->gameObject().name() : std::string("null");
}
}  // namespace

Bot::Bot() = default;
Bot::~Bot() = default;

void Bot::SetDebugLogSink(std::function<void(std::string_view)> sink) {
    g_debugLogSink = std::move(sink);
}

void Bot::DebugLog(std::string_view line) {
    if (g_debugLogSink) g_debugLogSink(line);
}

std::string Bot::ObjectNameForTeam(BuildingTeam t) {
    switch (t) {
        case BuildingTeam::RED:
            return "RED_BOT";
        case BuildingTeam::GREEN:
            return "GREEN_BOT";
        case BuildingTeam::YELLOW:
            return "YELLOW_BOT";
        default:
            return {};
    }
}

void Bot::OnEnable() {
    // Registers once, when the object first becomes active, so the level can start it with the others.
    if (_registered) return;
    _registered = true;
    if (LevelManager* level = LevelManager::Instance()) level->AddBot(this);
}

void Bot::Configure(BuildingTeam t, const LevelBotData& data) {
    std::optional<BotActionConfig> config = BotManager::GetOrCreate().GetSetuppedActionConfig();
    const bool deep = config.has_value();
    if (!deep) {
        // A campaign bot: the level file's pause range, no start delay and no budget.
        BotActionConfig fresh;
        fresh.maxDecisionCapacity = -1;
        fresh.decisionMakingTimeRange = {data.minDecisionMakingTime, data.maxDecisionMakingTime};
        fresh.startDecisionMakingTimeRange = {0, 0};
        config = fresh;
    }
    InitActionConfig(*config, deep);
    SetData(data);
    team = t;
}

void Bot::InitActionConfig(const BotActionConfig& config, bool deep) {
    // The running brain routine refers to the brain it belongs to: stop it before replacing the brain.
    Stop();
    if (deep)
        _botAction = std::make_unique<BotDeepAction>();
    else
        _botAction = std::make_unique<BotBaseAction>();
    _deep = deep;
    _botAction->Init(config);
}

void Bot::SetData(const LevelBotData& record) {
    team = record.Team();
    AllowBrainTakeoverAfterActions = record.allowTakeover;
    LevelManager* level = LevelManager::Instance();
    std::vector<Action> script;
    script.reserve(record.botActions.size());
    for (const LevelBotActionData& step : record.botActions) {
        Action a;
        a.actionType = static_cast<ActionType>(step.actionType);
        a.waitTime = step.waitTime;
        if (level) {
            a.fromBuilding = level->GetBuildingByID(step.fromBuildingID);
            a.toBuilding = level->GetBuildingByID(step.toBuildingID);
        }
        script.push_back(std::move(a));
    }
    actions = std::move(script);
}

void Bot::Init() {
    // A second Init (the loader's, then the level's at play start) replaces the running routine, so that
    // one bot never runs two routines and Stop always halts it.
    Stop();
    _brainStarted = false;
    if (BotGameMode() == EGameMode::BATTLE)
        StartBrain();
    else
        _currentRoutine = StartRoutine(ActionsLoop());
}

void Bot::Stop() {
    if (_currentRoutine.IsRunning()) StopRoutine(_currentRoutine);
    _currentRoutine = {};
}

bool Bot::IsRunning() const {
    return _currentRoutine.IsRunning();
}

void Bot::StartBrain() {
    if (!_botAction) {
        Log::Errorf("{}: the bot has no brain (InitActionConfig was not called); it stays idle",
                    gameObject().name());
        return;
    }
    _brainStarted = true;
    _currentRoutine = StartRoutine(_botAction->BrainLoop(team));
}

Routine Bot::ActionsLoop() {
    co_await NextFrame();
    // Steps are timed from the script's start, so their waits add up exactly instead of each one
    // drifting by the part of a frame its wait overran.
    double due = Time::time();
    for (size_t i = 0; i < actions.size(); ++i) {
        const Action step = actions[i];  // a copy: SetData may replace the list while we wait
        DebugLog(fmt::format("Action index {} started", i));
        DebugLog(fmt::format("Waiting {}s for next {}", step.waitTime, ActionTypeName(step.actionType)));
        if (step.waitTime > 0) due += step.waitTime;
        co_await BotAction::GameWait(due - Time::time());  // zero or less: the next frame

        Building* from = step.fromBuilding.Get();
        Building* to = step.toBuilding.Get();
        if (!from || !to) {
            DebugLog(fmt::format("Exiting action loop. missing building in action {}", i));
            break;
        }
        if (step.actionType == ActionType::WAIT) continue;
        if (from->team != team) {
            DebugLog(fmt::format("Exiting action loop. {} not the same team!", BuildingName(from)));
            break;
        }
        if (step.actionType == ActionType::CONNECT) {
            const bool result = from->AttemptConnectTo(to);
            DebugLog(fmt::format("Connecting {} to {} : {}", BuildingName(from), BuildingName(to), result));
        } else if (step.actionType == ActionType::DISCONNECT) {
            const bool result = from->AttemptDisconnectFrom(to);
            DebugLog(fmt::format("Disconnecting from {} to {} : {}", BuildingName(from), BuildingName(to),
                                 result));
        }
    }
    if (AllowBrainTakeoverAfterActions) StartBrain();
}

}  // namespace lf
