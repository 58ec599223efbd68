// A computer player for the player's side, for the simulator's --autoplay (tests, content validation and
// tournaments). It plays BLUE with the player's own operations: links through Building::AttemptConnectTo
// (what a drag releases into) and cuts through Building::AttemptCut on every own building with a short
// swipe across the link (what a swipe does). It is never added in the game a person plays.
//
// Every `decisionInterval` seconds of game time it makes at most one move, in this order of need:
//   1. defend: reinforce an own building that enemy streams will take soon, or unlink it so it grows;
//   2. attack: the link from an own building with a free slot whose capture comes soonest for its value
//      (a building under attack holds instead, and a building that attacks already opens a second front
//      only when it is at least twice as good as the first);
//   3. retarget: cut a link that feeds an own building which needs nothing, when the source could attack.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "util/GameTypes.h"

namespace lf {

class Building;

class AutoplayPlayer : public Component {
public:
    BuildingTeam team = BuildingTeam::BLUE;
    float decisionInterval = 0.5f;  // seconds of game time between two moves
    float startDelay = 0.25f;       // after play starts
    bool waitForPlayStart = true;   // hold still until the level's play start (as the input does)

    // What it did, for the simulator's output.
    int linksMade = 0;
    int linksRefused = 0;
    int cutsMade = 0;

    // One move at once (the loop's body; tests call it directly). True when something was done.
    bool Decide();

    void Start() override;

private:
    Routine ILoop();
    bool TryDefend(const std::vector<Building*>& own);
    bool TryAttack(const std::vector<Building*>& own);
    bool TryRetarget(const std::vector<Building*>& own);
    bool Connect(Building* from, Building* to);
    // Swipes across the link from -> to the way the input does (every own building is asked to cut).
    bool Cut(Building* from, Building* to);
};

}  // namespace lf
