// A level catalogue that continues, after its regular list, with random picks from a separate pool.
#pragma once

#include <vector>

#include "levels/LevelJsonCategory.h"

namespace lf {

// A catalogue that, after its regular list, plays random entries from a separate pool. The shared random
// generator is seeded with the level number before the pick (the game flow does it), so one level number
// always gives the same entry.
class ShuffleLevelJsonCategory : public LevelJsonCategory {
public:
    std::vector<LevelDocumentPtr> _shuffleLevelDatas;
    // Working copy of the pool; refilled from _shuffleLevelDatas when found empty.
    mutable std::vector<LevelDocumentPtr> _currentShuffleLevelDatas;

    using LevelJsonCategory::GetCurrentLevelData;
    LevelDocumentPtr GetCurrentLevelData(int levelProgress, EGameMode mode) const override;
};

}  // namespace lf
