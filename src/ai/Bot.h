// The level object that plays one computer team. It runs the level file's script of timed link, unlink
// and wait steps, then hands over to its brain (BotAction), unless the file forbids it. In battle mode the
// script is skipped and the brain plays from the start.
//
// The level loader makes one per bot record: Configure (brain and script), name the object, Init.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai/BotActionConfig.h"
#include "ai/LevelBotData.h"
#include "battle/LevelBot.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "util/GameTypes.h"

namespace lf {

class Building;
class BotAction;

class Bot : public LevelBot {
public:
    enum class ActionType : int { CONNECT = 0, DISCONNECT = 1, WAIT = 2 };

    // One script step; the buildings were resolved from their ids when the script was loaded.
    struct Action {
        ActionType actionType = ActionType::CONNECT;
        float waitTime = 0;  // seconds of game time before the step is carried out
        Ref<Building> fromBuilding;
        Ref<Building> toBuilding;
    };

    Bot();
    ~Bot() override;

    BuildingTeam team = BuildingTeam::NONE;
    bool AllowBrainTakeoverAfterActions = true;
    std::vector<Action> actions;

    // What the loader calls: picks the brain (deep with the designer config chosen by battle difficulty
    // in battle mode and daily challenges, base with the record's decision range in the campaign), then
    // SetData(data) with `team` as the team.
    void Configure(BuildingTeam team, const LevelBotData& data);
    // Creates the brain (deep or base) and initialises it with the config.
    void InitActionConfig(const BotActionConfig& config, bool deep);
    // Team, takeover flag and script from a level file record; ids are resolved through LevelManager.
    void SetData(const LevelBotData& record);

    // Starts the script runner (or, in battle mode, the brain). A second call replaces the running
    // routine, so Stop always halts the bot.
    void Init() override;
    // Stops the running routine (script or brain).
    void Stop() override;
    // True while the script or the brain runs.
    bool IsRunning() const;
    // True once the brain has taken over (or was started directly).
    bool BrainRunning() const { return _brainStarted && IsRunning(); }

    BotAction* botAction() const { return _botAction.get(); }
    bool IsDeep() const { return _deep; }

    // "RED_BOT", "GREEN_BOT", "YELLOW_BOT"; empty for any other team.
    static std::string ObjectNameForTeam(BuildingTeam team);

    // The script runner's debug log (`DebugLog`): writes nothing unless a sink is set (tests, tools).
    static void SetDebugLogSink(std::function<void(std::string_view)> sink);

    void OnEnable() override;

private:
    Routine ActionsLoop();
    void StartBrain();
    static void DebugLog(std::string_view line);

    std::unique_ptr<BotAction> _botAction;
    RoutineHandle _currentRoutine;
    bool _deep = false;
    bool _brainStarted = false;
    bool _registered = false;
};

}  // namespace lf
