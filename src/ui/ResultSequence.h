// The screens' part of every level the game flow plays: the HUD when play starts (with the team totals
// fed to its bar and the freeze offer raised after captures), and at the end of the level the victory
// sequence the tuning chooses (the crown collection, the prolonged win, or none) followed by the victory
// screen, or the defeat screen.
//
// It lives on the screen set and takes part only in levels the game flow started (GameManager's
// EventOnPlayStarted): a level run alone (a tool, a test, the desktop's --level mode) shows no HUD and no
// result screen, since nothing would lead on from their buttons.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Routine.h"

namespace lf {

class Building;
class EventDispatcher;
class LevelManager;
struct LevelOutcome;

class ResultSequence : public Component {
public:
    static constexpr const char* kListener = "ResultSequence";
    static constexpr float kCrownCollectionSeconds = 10;  // the crowns wait at most this long
    static constexpr int kProlongedWinCoinsPerBuilding = 5;

    // The level the flow is playing now (null between levels).
    LevelManager* Level() const { return _level.Get(); }
    // Hides the HUD, both victory screens, the defeat screen and the counters (before the flow leads on).
    static void HideResultScreens();
    // The tap handler of the crown collection: a building whose crown shows gives it up for one crown.
    void OnBuildingClicked(GameObject* object);
    bool IsCollectingCrowns() const { return _collectingCrowns; }

    void Awake() override;
    void OnDestroy() override;

private:
    void OnPlayStarted(LevelManager* level);
    void OnCapture(LevelManager* level);
    void OnLevelEnded(LevelManager* level, const LevelOutcome& outcome);
    void ShowLevelComplete(LevelManager* level);
    void ShowGameOver(LevelManager* level);
    Routine IWaitToCollectAllCrowns(Ref<LevelManager> level);
    Routine IProlongedWin(Ref<LevelManager> level);
    Routine ILeaveWithoutScreen();

    Ref<LevelManager> _level;
    int _playListener = 0;
    bool _collectingCrowns = false;
    std::vector<std::pair<Ref<EventDispatcher>, int>> _tapListeners;
    RoutineHandle _sequence;
};

}  // namespace lf
