// A computer player for the player's side, for the simulator's --autoplay (tests, content validation and
// tournaments). It plays BLUE with the player's own operations: links through Building::AttemptConnectTo
// (what a drag releases into) and cuts through Building::AttemptCut on every own building with a short
// swipe across the link (what a swipe does). It is never added in the game a person plays.
// This is the "expert" model: it acts at once with its best move. HumanPacedPlayer plays the same moves
// at a person's pace.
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
    double firstMoveTime = -1;  // seconds of game time from play start to the first link or cut made

    // One move at once (the loop's body; tests call it directly). True when something was done.
    bool Decide();

    void Start() override;

private:
    double startTime_ = 0;
    void NoteMove();
    Routine ILoop();
    bool TryDefend(const std::vector<Building*>& own);
    bool TryAttack(const std::vector<Building*>& own);
    bool TryRetarget(const std::vector<Building*>& own);
    bool Connect(Building* from, Building* to);
    // Swipes across the link from -> to the way the input does (every own building is asked to cut).
    bool Cut(Building* from, Building* to);
};

// One move the autoplay player would consider, for players that choose among them (HumanPacedPlayer).
struct AutoplayMove {
    enum class Kind { LINK, CUT };
    Kind kind = Kind::LINK;
    Building* from = nullptr;
    Building* to = nullptr;
};

// The moves of `team` that the autoplay player's rules find worth making now, best first: help for the
// own building that falls soonest (the helpers nearest first, then unlinking it so it grows), then the
// attacks by their value (only those scoring above nothing), then the cuts of links that feed nothing.
std::vector<AutoplayMove> RankAutoplayMoves(BuildingTeam team);

// A short swipe across the link from -> to, asked of every building of `team` as the input does. True
// when that link is gone afterwards; `anyCut` (optional) tells whether some link was cut at all.
bool SwipeAcrossLink(BuildingTeam team, Building* from, Building* to, bool* anyCut = nullptr);

}  // namespace lf
