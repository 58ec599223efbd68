// The level catalogues of every experiment group of the tuning, and the rule that picks one.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "levels/LevelJsonCategory.h"

namespace lf {

// The catalogues of every experiment group, and the rule choosing one from the tuning.
class LevelCohortCategory {
public:
    std::shared_ptr<LevelJsonCategory> controlLevelCategory;
    std::shared_ptr<LevelJsonCategory> newProgressionLevelCategory;
    std::shared_ptr<LevelJsonCategory> newProgression2LevelCategory;
    std::shared_ptr<LevelJsonCategory> newLevels100;
    std::shared_ptr<LevelJsonCategory> smallOnBoardingCategory;
    std::shared_ptr<LevelJsonCategory> longOnBoardingCategory;
    std::shared_ptr<LevelJsonCategory> multiplayerMorePlayerCategory;
    std::shared_ptr<LevelJsonCategory> smallOnBoardingAndNewProgressionLevelCategory;
    std::shared_ptr<LevelJsonCategory> smallOnBoardingAndNewProgression2LevelCategory;
    std::shared_ptr<LevelJsonCategory> longOnBoardingAndNewProgressionLevelCategory;
    std::shared_ptr<LevelJsonCategory> longOnBoardingAndNewProgression2LevelCategory;
    std::shared_ptr<LevelJsonCategory> new100LevelsCategory;

    // Reads the cohort file (default "catalogues/cohorts.json": one member per field above naming a
    // catalogue file in the same folder). A missing or unreadable catalogue falls back to the control one
    // (logged); null when not even the control catalogue can be read.
    static std::shared_ptr<LevelCohortCategory> LoadFile(
        std::string_view relPath = "catalogues/cohorts.json");
    // The shipped cohort file, loaded once per run (null after a logged error when it cannot be read).
    static const LevelCohortCategory* Shipped();

    // The catalogue for the live tuning (RemoteConfigSettings, MultiplayerSettings, LevelOrderConfig).
    const LevelJsonCategory* GetCurrentLevelJsonCategory() const;
    // The rule itself for given switches; a missing catalogue falls back to controlLevelCategory.
    const LevelJsonCategory* Choose(bool enableMegaMultiplayer, bool newProgressionLevels,
                                    bool newProgressionLevels2, bool newLevels100Switch, bool onboardingSmall,
                                    bool onboardingButtonPopup, bool levelOrderEnabled,
                                    bool use100Levels) const;

    // Every catalogue field with its name, in declared order (tools, validation).
    std::vector<std::pair<const char*, std::shared_ptr<LevelJsonCategory>*>> Fields();
};

}  // namespace lf
