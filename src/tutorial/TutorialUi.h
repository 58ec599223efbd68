// Entry point of the first-time tutorial popup. The tutorial screen fills it in; this build has no
// popup, so it closes at once: the callback runs straight away.
#pragma once

#include <functional>

#include "util/GameTypes.h"

namespace lf {

class TutorialUi {
public:
    static void ShowTutorial(TutorialStep /*step*/, const std::function<void()>& callback) {
        if (callback) callback();
    }
};

}  // namespace lf
