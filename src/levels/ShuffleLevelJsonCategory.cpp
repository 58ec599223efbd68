// The shuffle catalogue's pick: the regular list in order, then the pool.
#include "levels/ShuffleLevelJsonCategory.h"

#include "platform/Random.h"

namespace lf {

// Turns a progress number into a level document, counting from the end of the onboarding levels,
// while battle mode leaves at once for its own choice.
LevelDocumentPtr ShuffleLevelJsonCategory::GetCurrentLevelData(int levelProgress, EGameMode mode) const {
    if (mode == EGameMode::BATTLE) return GetBattleModeLevel();
    const int diff = levelProgress - _onBoardingLevelCount;
    // With 5 onboarding levels and a list of 10, progress 5 to 14 gives entries 0 to 9, and 15
    // goes on to the pool. The cast keeps the comparison signed, so a negative diff enters this
    // branch and gives null.
    if (diff < static_cast<int>(_levelDatas.size())) {
        if (diff < 0) return nullptr;
        return _levelDatas[static_cast<size_t>(diff)];
    }
    if (_currentShuffleLevelDatas.empty()) _currentShuffleLevelDatas = _shuffleLevelDatas;
    if (_currentShuffleLevelDatas.empty()) return nullptr;
    const int i = Random::Range(0, static_cast<int>(_currentShuffleLevelDatas.size()));
    return _currentShuffleLevelDatas[static_cast<size_t>(i)];
}

}  // namespace lf
