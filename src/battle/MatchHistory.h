// What happened in a match, for the result screens' chart and the simulator: each team's total score
// sampled over the match, and the captures and units each team made.
//
// The samples are kept to at most kMaxPoints: when the list is full, every other sample is dropped and
// the spacing doubles, so a long match keeps an even picture of its whole length in the same room. The
// room is set aside when the match starts; sampling never allocates.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <vector>

#include "util/GameTypes.h"

namespace lf {

class MatchHistory {
public:
    static constexpr size_t kMaxPoints = 240;
    static constexpr float kFirstInterval = 0.25f;  // seconds between samples at the start
    static constexpr int kTeams = 4;                // BLUE, RED, GREEN, YELLOW

    struct Point {
        float time = 0;                    // seconds of game time since play started
        std::array<int, kTeams> scores{};  // each team's summed score, BLUE first
    };

    // Forgets everything and sets the room aside (play start).
    void Reset();
    // Called every frame with the game time since play start and the team totals: takes a sample when
    // one is due (the first at once).
    void Sample(float time, const std::map<BuildingTeam, int>& scores);
    // Takes a last sample now, whatever the spacing (the end of the match).
    void Close(float time, const std::map<BuildingTeam, int>& scores);

    void CountCapture(BuildingTeam byTeam);
    void CountUnitSent(BuildingTeam team);

    const std::vector<Point>& points() const { return _points; }
    float interval() const { return _interval; }
    // Per team (index 0 is BLUE); NONE and unknown teams are not counted.
    int Captures(BuildingTeam team) const;
    int UnitsSent(BuildingTeam team) const;
    static int Index(BuildingTeam team);  // 0..3, or -1 for NONE

private:
    void Push(float time, const std::map<BuildingTeam, int>& scores);

    std::vector<Point> _points;
    float _interval = kFirstInterval;
    float _nextTime = 0;
    std::array<int, kTeams> _captures{};
    std::array<int, kTeams> _unitsSent{};
};

}  // namespace lf
