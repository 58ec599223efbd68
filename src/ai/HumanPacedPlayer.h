// A computer player for the player's side that plays at a person's pace, for measuring levels the way a
// person meets them (the simulator's --autoplay newcomer|regular, levelcheck's table). It is never added
// in the game a person plays.
//
// It chooses among the autoplay player's moves (RankAutoplayMoves) but, unlike that expert:
//   - it looks at the map for a while before its first move, and waits a reaction time before every
//     decision (drawn from a range);
//   - it makes one drag at a time, and a drag takes as long as a finger needs to cover the distance; the
//     link is made when the drag ends, if it still can be;
//   - it sometimes picks the second-best move, and sometimes lets go of a drag short of the target;
//   - it never cuts a link in the first seconds of a level.
// Every draw comes from its own generator, seeded when it is made, so a run replays exactly by seed and
// the shared generator (the bots') sees the same draws as with any other player.
#pragma once

#include "ai/AutoplayModel.h"
#include "ai/AutoplayPlayer.h"
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "util/GameTypes.h"

namespace lf {

class Building;
class GameObject;

// How a kind of person plays. Times in seconds of game time, distances in world units.
struct HumanPace {
    float firstLookMin = 0, firstLookMax = 0;  // from play start to the first decision
    float reactionMin = 0, reactionMax = 0;    // before each later decision
    float dragSpeed = 1;                       // how fast a finger moves across the map
    float dragOverhead = 0;                    // finding the building, pressing and letting go
    float swipeTime = 0;                       // one swipe across a link
    float secondBestChance = 0;                // the second-best move instead of the best
    float missChance = 0;                      // a drag let go of short of its target: no link
    float noCutSeconds = 0;                    // no cuts before this long after play start

    // About one move every 2-3 s: slow to start, slow drags, often not the best move.
    static HumanPace Newcomer();
    // About one move a second, mostly the right one.
    static HumanPace Regular();
};

class HumanPacedPlayer : public Component {
public:
    BuildingTeam team = BuildingTeam::BLUE;
    HumanPace pace = HumanPace::Newcomer();
    bool waitForPlayStart = true;  // hold still until the level's play start (as the input does)

    // What it did. firstMoveTime: seconds of game time from play start to the first link or cut made.
    int decisions = 0;
    int linksMade = 0;
    int linksRefused = 0;
    int missedDrags = 0;
    int cutsMade = 0;
    double firstMoveTime = -1;

    // Seeds the player's own generator (the same seed replays the same run).
    void SetSeed(int seed) { rng_.InitState(seed); }

    void Start() override;

private:
    RandomGenerator rng_;
    double startTime_ = 0;
    Routine ILoop();
    // Carries out a move whose drag or swipe has just ended.
    void Finish(const AutoplayMove::Kind kind, Building* from, Building* to);
};

// Adds the model's player to `object`; `seed` seeds the human-paced models (the expert draws nothing).
Component* AddAutoplayPlayer(GameObject* object, AutoplayModel model, int seed);
// True when the scene holds a player of any model.
bool HasAutoplayPlayer();

}  // namespace lf
