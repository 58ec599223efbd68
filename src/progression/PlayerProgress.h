// The player's place in the campaign: the current level number (0 is the built-in first level), the
// highest one reached and the count to the next bonus level, kept in the PreferenceStore
// ("CurrentLevel", "HighestLevelProgress"); and the rules of the tutorial and onboarding levels.
#pragma once

#include <climits>

namespace lf {

class PlayerProgress {
public:
    // Levels between bonus levels; the largest int, so bonus levels do not occur in practice.
    static inline int BONUS_LEVEL_STEP = INT_MAX;

    // Reads the stored progress.
    void Load();

    int LevelProgress() const { return _levelProgress; }
    int HighestLevelProgress() const { return _highestLevelProgress; }
    int LevelsUntilBonusLevel() const { return _levelsUntilBonusLevel; }
    // Sets the progress and stores "CurrentLevel".
    void SetLevelProgress(int n);
    // The next level after a win or a skip (a bonus level keeps the number); stores both keys.
    int IncrementLevelProgress();

    // ---- tutorial and onboarding levels ----------------------------------------------------------------
    static int OnboardingLevelCount();  // 3 with OnboardingSmall, else 5
    static bool AbOnboarding();         // OnboardingButtonPopup or OnboardingSmall
    static bool OnboardingEnded();
    static void SetOnboardingEnded(bool ended);
    static bool IsOnboarding(int level);
    bool IsTutorial() const;
    bool IsTutorialLevel(int level) const;  // the same rule for any level (a replay of an early one)
    bool WasTutorial() const;  // asked after a win: the level just left was a tutorial level

private:
    int _levelProgress = 0;
    int _highestLevelProgress = 1;
    int _levelsUntilBonusLevel = INT_MAX;
    int _tutorialLevels = 3;
};

}  // namespace lf
