// The in-level HUD's entry points used by the battle: team score bars, the freeze button and the
// level-complete banners. The HUD screen fills these in; this build keeps only the state they set.
#pragma once

#include <map>

#include "util/GameTypes.h"
#include "util/SingletonMB.h"

namespace lf {

class HudUi : public SingletonMB<HudUi> {
public:
    static constexpr const char* kTypeName = "HudUi";

    void Init(int levelNumber) { _levelNumber = levelNumber; }
    // Team totals of the last frame (the score bars read them).
    void UpdateFill(const std::map<BuildingTeam, int>& scoreMapping, int allBuildingsScore) {
        _scoreMapping = scoreMapping;
        _allBuildingsScore = allBuildingsScore;
    }
    void ShowFreezeButton(bool show) { _freezeButtonShown = show; }
    bool IsFreezeButtonShowing() const { return _freezeButtonShown; }
    void ShowLevelComplete(bool show) { _levelCompleteShown = show; }
    void ShowCenteredLevelComplete(bool show) { _levelCompleteShown = show; }

    int LevelNumber() const { return _levelNumber; }
    const std::map<BuildingTeam, int>& ScoreMapping() const { return _scoreMapping; }
    int AllBuildingsScore() const { return _allBuildingsScore; }
    bool LevelCompleteShown() const { return _levelCompleteShown; }

private:
    int _levelNumber = 0;
    std::map<BuildingTeam, int> _scoreMapping;
    int _allBuildingsScore = 0;
    bool _freezeButtonShown = false;
    bool _levelCompleteShown = false;
};

}  // namespace lf
