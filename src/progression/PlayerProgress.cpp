// Campaign progress and the tutorial and onboarding rules.
#include "progression/PlayerProgress.h"

#include "services/PrefsKeys.h"
#include "services/Tuning.h"
#include "services/tuning/RemoteConfigSettings.h"

namespace lf {

namespace {
const RemoteConfigSettings& Settings() {
    return RemoteConfigLoader::Get<RemoteConfigSettings>();
}
}  // namespace

// The bonus countdown is not stored, so each load starts it again at a full BONUS_LEVEL_STEP.
void PlayerProgress::Load() {
    _highestLevelProgress = PrefsKeys::HighestLevelProgress.Get();
    _levelProgress = PrefsKeys::CurrentLevel.Get();
    _levelsUntilBonusLevel = BONUS_LEVEL_STEP;
}

// Leaves the highest level alone, even when n is above it; the next IncrementLevelProgress catches
// up. With a highest of 4, setting 10 and then incrementing stores 11 for both.
void PlayerProgress::SetLevelProgress(int n) {
    _levelProgress = n;
    PrefsKeys::CurrentLevel.Set(n);
}

int PlayerProgress::IncrementLevelProgress() {
    // With a step of 2, two calls raise the number and bring the count to 0; the third keeps the
    // number and refills the count.
    if (_levelsUntilBonusLevel <= 0) {
        // The level just played was a bonus level: the campaign number stays.
        _levelsUntilBonusLevel = BONUS_LEVEL_STEP;
    } else {
        ++_levelProgress;
        --_levelsUntilBonusLevel;
    }
    if (_levelProgress > _highestLevelProgress) {
        _highestLevelProgress = _levelProgress;
        PrefsKeys::HighestLevelProgress.Set(_highestLevelProgress);
    }
    PrefsKeys::CurrentLevel.Set(_levelProgress);
    return _levelProgress;
}

int PlayerProgress::OnboardingLevelCount() {
    return Settings().OnboardingSmall ? 3 : 5;
}
bool PlayerProgress::AbOnboarding() {
    return Settings().OnboardingButtonPopup || Settings().OnboardingSmall;
}
bool PlayerProgress::OnboardingEnded() {
    return PrefsKeys::OnboardingEnded.Get() != 0;
}
void PlayerProgress::SetOnboardingEnded(bool ended) {
    PrefsKeys::OnboardingEnded.Set(ended ? 1 : 0);
}

// With a count of 5, levels 3 and 4 join the tutorial until the ended flag is set. With a count of
// 3 nothing is added to _tutorialLevels.
bool PlayerProgress::IsOnboarding(int level) {
    return AbOnboarding() && !OnboardingEnded() && level < OnboardingLevelCount();
}

bool PlayerProgress::IsTutorial() const {
    return IsTutorialLevel(_levelProgress);
}

bool PlayerProgress::IsTutorialLevel(int level) const {
    return level < _tutorialLevels || IsOnboarding(level);
}

// Expects the progress to be incremented already, hence the - 1. The ended flag is left out, so
// setting it does not change the answer for the level just left.
bool PlayerProgress::WasTutorial() const {
    return _levelProgress - 1 < _tutorialLevels ||
           (AbOnboarding() && _levelProgress - 1 < OnboardingLevelCount());
}

}  // namespace lf
