// First-time tutorial popups, armed as a level's contextual action.
#include "tutorial/FirstTimeTutorials.h"

#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "tutorial/TutorialManager.h"
#include "tutorial/TutorialUi.h"

namespace lf {

namespace {
// Null is accepted because Install passes whatever Instance() returns, which may be no level.
void Watch(LevelManager* level) {
    if (!level) return;
    // The handler holds a Ref and checks it on each call instead of keeping a raw level pointer.
    Ref<LevelManager> ref = level;
    level->BuildingRegistered.Add([ref](Building* b) {
        if (LevelManager* l = ref.Get(); l && b) FirstTimeTutorials::OnBuildingRegistered(*l, *b);
    });
}
}  // namespace

void FirstTimeTutorials::Install() {
    // Without this guard a second call would add Watch again, and each registration would run the
    // rule twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    LevelManager::Created.Add(Watch);
    // A level already open takes part from its next registration on.
    Watch(LevelManager::Instance());
}

void FirstTimeTutorials::OnBuildingRegistered(LevelManager& level, const Building& building) {
    if (level.contextualAction) return;  // one popup per play start
    auto unseen = [](TutorialStep s) { return !TutorialManager::HasSeenTutorial(s); };
    TutorialStep step = TutorialStep::NONE;
    // The first match wins, and a seen step fails its test and falls through. A flying ATTACK
    // building thus arms ATTACK first; once that is seen, a later registration of such a building
    // can arm FLYING.
    if (building.buildingType == BuildingType::ATTACK && unseen(TutorialStep::ATTACK))
        step = TutorialStep::ATTACK;
    else if (building.buildingType == BuildingType::DEFENSE && unseen(TutorialStep::DEFENSE))
        step = TutorialStep::DEFENSE;
    else if (building.buildingType == BuildingType::ATTACK_AND_DEFENSE && unseen(TutorialStep::ATTACK_DEFENSE))
        step = TutorialStep::ATTACK_DEFENSE;
    else if (building.isMysteryBuilding && unseen(TutorialStep::MYSTERY))
        step = TutorialStep::MYSTERY;
    else if (building.isFlyingBuilding && unseen(TutorialStep::FLYING))
        step = TutorialStep::FLYING;
    if (step == TutorialStep::NONE) return;
    // The step is captured by value because the action outlives this call. Seen is written when
    // the action runs, not when it is armed.
    level.ArmContextualAction([step](std::function<void()> startPlay) {
        TutorialManager::SetTutorialSeen(step);
        TutorialUi::ShowTutorial(step, startPlay);
    });
}

}  // namespace lf
