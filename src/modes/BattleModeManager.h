// Entry points of battle mode used by a level: placings as teams are eliminated and the emoji faces of
// capture reactions. The battle mode feature fills them in; in this build UpdatePosition does nothing and
// the faces are the default sprite names.
#pragma once

#include <string>

#include "util/GameTypes.h"
#include "util/SingletonMB.h"

namespace lf {

class BattleModeManager : public SingletonMB<BattleModeManager> {
public:
    static constexpr const char* kTypeName = "BattleModeManager";

    void UpdatePosition(BuildingTeam /*team*/) {}  // does nothing in this build
    std::string GetRandomHappyFace() const { return "emoji_happy"; }
    std::string GetRandomSadFace() const { return "emoji_sad"; }
};

}  // namespace lf
