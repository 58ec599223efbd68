// Sampling of a match's team totals.
#include "battle/MatchHistory.h"

namespace lf {

int MatchHistory::Index(BuildingTeam team) {
    const int i = static_cast<int>(team) - static_cast<int>(BuildingTeam::BLUE);
    return i >= 0 && i < kTeams ? i : -1;
}

void MatchHistory::Reset() {
    _points.clear();
    _points.reserve(kMaxPoints);
    _interval = kFirstInterval;
    _nextTime = 0;
    _captures.fill(0);
    _unitsSent.fill(0);
}

void MatchHistory::Push(float time, const std::map<BuildingTeam, int>& scores) {
    if (_points.size() >= kMaxPoints) {
        // Full: keep every other sample (the first stays) and sample half as often from now on.
        size_t keep = 0;
        for (size_t i = 0; i < _points.size(); i += 2) _points[keep++] = _points[i];
        _points.resize(keep);
        _interval *= 2;
    }
    Point p;
    p.time = time;
    for (const auto& [team, score] : scores)
        if (const int i = Index(team); i >= 0) p.scores[static_cast<size_t>(i)] = score;
    _points.push_back(p);
}

void MatchHistory::Sample(float time, const std::map<BuildingTeam, int>& scores) {
    if (!_points.empty() && time + 1e-6f < _nextTime) return;
    Push(time, scores);
    // The next sample keeps to the grid of the spacing, so dropping every other one keeps it even.
    while (_nextTime <= time + 1e-6f) _nextTime += _interval;
}

void MatchHistory::Close(float time, const std::map<BuildingTeam, int>& scores) {
    if (!_points.empty() && _points.back().time >= time) {
        // Same moment as the last sample: it takes the final totals.
        Point& last = _points.back();
        for (const auto& [team, score] : scores)
            if (const int i = Index(team); i >= 0) last.scores[static_cast<size_t>(i)] = score;
        return;
    }
    Push(time, scores);
}

void MatchHistory::CountCapture(BuildingTeam byTeam) {
    if (const int i = Index(byTeam); i >= 0) ++_captures[static_cast<size_t>(i)];
}

void MatchHistory::CountUnitSent(BuildingTeam team) {
    if (const int i = Index(team); i >= 0) ++_unitsSent[static_cast<size_t>(i)];
}

int MatchHistory::Captures(BuildingTeam team) const {
    const int i = Index(team);
    return i >= 0 ? _captures[static_cast<size_t>(i)] : 0;
}

int MatchHistory::UnitsSent(BuildingTeam team) const {
    const int i = Index(team);
    return i >= 0 ? _unitsSent[static_cast<size_t>(i)] : 0;
}

}  // namespace lf
