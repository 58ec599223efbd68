// The scene-wide holder of the bots' designer data: the deep strategy's scoring weights
// (BotDecisionConfig) and the list of brain configs that battle mode and daily challenges choose from by
// battle difficulty. It survives scene loads. The data comes from data/ai/decision_config.json and
// data/ai/action_configs.json when the object awakes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ai/BotActionConfig.h"
#include "ai/BotDecisionConfig.h"
#include "util/GameTypes.h"
#include "util/SingletonMB.h"

namespace lf {

class BotManager : public SingletonMB<BotManager> {
public:
    static constexpr const char* kTypeName = "BotManager";
    static constexpr const char* kDecisionConfigPath = "ai/decision_config.json";
    static constexpr const char* kActionConfigsPath = "ai/action_configs.json";

    // The one instance, made (and kept across scene loads) on first use when the scene has none.
    static BotManager& GetOrCreate();

    const BotDecisionConfig& CurrentDecisionConfig() const { return _botDecisionConfig; }
    const std::vector<BotActionData>& botActionDatas() const { return _botActionDatas; }

    // The config for a new bot: none in the campaign; in battle mode and daily challenges the config whose
    // curve is highest at the battle difficulty (ties keep the earlier entry). With no configs at all it
    // logs an error and gives none, so the bot plays like a campaign bot from its level file.
    std::optional<BotActionConfig> GetSetuppedActionConfig() const;
    // The same choice for an explicit mode and difficulty; the index of the chosen entry, or -1.
    int ChooseActionDataIndex(float battleDifficulty) const;

    // Reads both designer files; a missing or broken file is logged and leaves that part empty.
    void LoadDesignerData();
    // Tests and tools: replace the designer data.
    void SetDecisionConfig(BotDecisionConfig config) { _botDecisionConfig = std::move(config); }
    void SetActionDatas(std::vector<BotActionData> datas) { _botActionDatas = std::move(datas); }

    void Awake() override;

private:
    BotDecisionConfig _botDecisionConfig;
    std::vector<BotActionData> _botActionDatas;
};

// The mode the bots play in: the level's (its context, as the game flow chose it); with no level
// controller the fallback mode (the campaign unless a tool or test sets another).
EGameMode BotGameMode();
void SetBotFallbackGameMode(EGameMode mode);

}  // namespace lf
