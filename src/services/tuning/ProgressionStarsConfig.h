// Tuning record ProgressionStarsConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// Stars per level and campaign sections.
#pragma once

#include <vector>

namespace lf {

struct ProgressionStarsConfig {
    static constexpr const char* kRecordName = "ProgressionStarsConfig";
    bool enabled = false;
    int firstLockLevel = 10;
    int nbLevelsBetweenLock = 5;
    float maximumTimeForStar1 = 420;
    float maximumTimeForStar2 = 180;
    float maximumTimeForStar3 = 60;
    int maxNbBuildingsLostForStar1 = 1;
    int maxNbBuildingsLostForStar2 = -1;
    int maxNbBuildingsLostForStar3 = -1;
    std::vector<int> amountOfStarsToUnlockSection{10, 7, 10, 12};
    bool canDowngradeToFs = false;
    bool fsAlwaysReplacesRV = false;

    // The section holding `currentLevel`: first = its first level, second = its lock level.
    std::pair<int, int> GetLevelsSectionBounds(int currentLevel) const;
    // Stars needed to unlock the section that starts at `sectionlevel`.
    int GetUnlockStarsForSection(int sectionlevel) const;

    template <class V>
    void Visit(V& v) {
        v("enabled", enabled);
        v("firstLockLevel", firstLockLevel);
        v("nbLevelsBetweenLock", nbLevelsBetweenLock);
        v("maximumTimeForStar1", maximumTimeForStar1);
        v("maximumTimeForStar2", maximumTimeForStar2);
        v("maximumTimeForStar3", maximumTimeForStar3);
        v("maxNbBuildingsLostForStar1", maxNbBuildingsLostForStar1);
        v("maxNbBuildingsLostForStar2", maxNbBuildingsLostForStar2);
        v("maxNbBuildingsLostForStar3", maxNbBuildingsLostForStar3);
        v("amountOfStarsToUnlockSection", amountOfStarsToUnlockSection);
        v("canDowngradeToFs", canDowngradeToFs);
        v("fsAlwaysReplacesRV", fsAlwaysReplacesRV);
    }
};

}  // namespace lf
