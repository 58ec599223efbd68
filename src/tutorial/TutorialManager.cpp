/*
 * Keeps one stored flag per step; only the value 1 counts as seen.
 */
#include "tutorial/TutorialManager.h"

#include "services/PrefsKeys.h"

namespace lf {

bool TutorialManager::HasSeenTutorial(TutorialStep step) {
    return PrefsKeys::Seen(step).Get() == 1;
}

void TutorialManager::SetTutorialSeen(TutorialStep step) {
    PrefsKeys::Seen(step).Set(1);
}

}  // namespace lf
