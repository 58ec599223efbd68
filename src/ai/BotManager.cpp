/*
 * Holds the designer data the bots play by and chooses a brain config for the current difficulty.
 * Awake loads both assets when the manager is created; Bot::Configure then asks for a config, and
 * an empty answer makes it use the level record's own timing.
 */
#include "ai/BotManager.h"

#include "ai/BattleDifficulty.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "battle/LevelManager.h"

namespace lf {

namespace {
EGameMode g_fallbackMode = EGameMode::CAMPAIGN;
}

EGameMode BotGameMode() {
    if (const LevelManager* level = LevelManager::Instance()) return level->GameMode();
    return g_fallbackMode;
}

void SetBotFallbackGameMode(EGameMode mode) {
    g_fallbackMode = mode;
}

BotManager& BotManager::GetOrCreate() {
    if (BotManager* m = Instance()) return *m;
    GameObject* go = GameObject::Create("BotManager");
    GameObject::DontDestroyOnLoad(go);
    return *go->AddComponent<BotManager>();
}

void BotManager::Awake() {
    LoadDesignerData();
}

void BotManager::LoadDesignerData() {
    // Both members are emptied first, so a reload never mixes old and new entries. Without the
    // decision file the weights stay zero, every candidate scores 0 and the deep draw is even.
    _botDecisionConfig = {};
    _botActionDatas.clear();
    if (auto doc = Resources::LoadJson(kDecisionConfigPath))
        JsonReadRecord(*doc, _botDecisionConfig, kDecisionConfigPath);
    if (auto doc = Resources::LoadJson(kActionConfigsPath)) {
        const Json* list = doc->Find("botActionDatas");
        if (!list || !list->IsArray())
            Log::Errorf("{}: member \"botActionDatas\" (a list) is missing", kActionConfigsPath);
        else
            JsonRead(*doc, "botActionDatas", _botActionDatas);
    }
}

int BotManager::ChooseActionDataIndex(float battleDifficulty) const {
    if (_botActionDatas.empty()) return -1;
    int best = 0;
    float bestOffset = 0;
    for (size_t i = 0; i < _botActionDatas.size(); ++i) {
        const float o = _botActionDatas[i].GetBattleOffset(battleDifficulty);
        // Strictly greater keeps the earlier entry on a tie: offsets 0.2, 0.7, 0.7 choose index 1.
        // When no offset is above 0, index 0 stands.
        if (o > bestOffset) {
            best = static_cast<int>(i);
            bestOffset = o;
        }
    }
    return best;
}

std::optional<BotActionConfig> BotManager::GetSetuppedActionConfig() const {
    if (BotGameMode() == EGameMode::CAMPAIGN) return std::nullopt;
    const int index = ChooseActionDataIndex(BattleDifficulty::Current());
    if (index < 0) {
        Log::Error("BotManager has no bot action data: bots play with their level file's settings");
        return std::nullopt;
    }
    // Returned by value, so a later reload does not alter a config already handed out.
    return _botActionDatas[index].BotActionConfig();
}

}  // namespace lf
