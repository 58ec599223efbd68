// Entry points of a level's guided tutorial (a scene object). The tutorial feature fills them in; in
// this build no level carries one and both calls do nothing.
#pragma once

#include "platform/Component.h"

namespace lf {

class GameUi;

class Tutorial : public Component {
public:
    void StartTutorial(GameUi* /*gameUi*/) {}  // does nothing in this build
    void EndTutorial() {}                      // does nothing in this build
};

}  // namespace lf
