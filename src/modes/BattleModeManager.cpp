// Capture reactions of battle mode.
#include "modes/BattleModeManager.h"

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/Random.h"
#include "util/ExtensionMethodsList.h"

namespace lf {

// Shows an emoji on some of the captures in battle levels. Awake listens for new levels and passes
// each one to Watch, which hooks the level's capture event; that event leads to
// OnBuildingCaptured, where the mode is checked and the random draws are made. The handlers hold
// Refs and test them on every call, skipping the work when one has become null.
void BattleModeManager::Watch(LevelManager* level) {
    if (!level) return;
    Ref<BattleModeManager> self = this;
    Ref<LevelManager> lm = level;
    level->BuildingCaptured.Add([self, lm](Building* b, BuildingTeam oldTeam, Building* from) {
        BattleModeManager* m = self.Get();
        LevelManager* l = lm.Get();
        if (m && l && b) m->OnBuildingCaptured(*l, b, oldTeam, from);
    });
}

void BattleModeManager::Awake() {
    Ref<BattleModeManager> self = this;
    _levelListener = LevelManager::Created.Add([self](LevelManager* level) {
        if (BattleModeManager* m = self.Get()) m->Watch(level);
    });
    // A level already running when the manager arrives takes part too.
    Watch(LevelManager::Instance());
}

void BattleModeManager::OnDestroySpecific() {
    LevelManager::Created.Remove(_levelListener);
}

namespace {
// A single face needs no draw from the shared generator (the capture's own draws stay the same).
std::string Pick(const std::vector<std::string>& faces, const char* fallback) {
    if (faces.size() == 1) return faces.front();
    // The fallback name is used when the helper returns no value.
    return ExtensionMethodsList::GetRandomValue(faces).value_or(fallback);
}
}  // namespace

std::string BattleModeManager::GetRandomHappyFace() const {
    return Pick(happyFaces, "emoji_happy");
}

std::string BattleModeManager::GetRandomSadFace() const {
    return Pick(sadFaces, "emoji_sad");
}

void BattleModeManager::OnBuildingCaptured(const LevelManager& level, Building* building, BuildingTeam oldTeam,
                                           Building* fromBuilding) {
    // These captures leave before the first draw, so they take nothing from the random generator.
    if (oldTeam == BuildingTeam::NONE || level.GameMode() != EGameMode::BATTLE) return;
    // About 34% of captures pass. The second draw halves them: roughly 17% show the sad face and
    // 17% the happy one, and without a source building that last share shows nothing.
    if (Random::Value() <= 0.66f) return;
    if (Random::Value() > 0.5f)
        building->ShowReaction(GetRandomSadFace());
    else if (fromBuilding)
        fromBuilding->ShowReaction(GetRandomHappyFace());
}

}  // namespace lf
