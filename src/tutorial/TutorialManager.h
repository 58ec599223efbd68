// Seen-state of the first-time tutorials, kept in the PreferenceStore ("Seen" + step name = 1).
#pragma once

#include "util/GameTypes.h"

namespace lf {

class TutorialManager {
public:
    static bool HasSeenTutorial(TutorialStep step);
    static void SetTutorialSeen(TutorialStep step);
};

}  // namespace lf
