// A tiny stand-in for a level's buildings, with exactly the members the bot rules read, so the rules can
// be checked with exact scores, rates, reach lists and links.
#pragma once

#include <algorithm>
#include <deque>
#include <vector>

#include "util/GameTypes.h"

namespace lf::test {

struct FakeBuilding {
    BuildingTeam team = BuildingTeam::NONE;
    BuildingType buildingType = BuildingType::REGULAR;
    int score = 20;
    int maxScore = 65;
    float rate = 1.0f;  // GetGrowthTickRate
    int maxLinks = 3;
    bool frozen = false;
    std::vector<FakeBuilding*> reach;
    std::vector<FakeBuilding*> links;
    const std::deque<FakeBuilding>* world = nullptr;

    int Score() const { return score; }
    int MaxScore() const { return maxScore; }
    int ConnectionCount() const { return static_cast<int>(links.size()); }
    float GetGrowthTickRate() { return rate; }
    bool CanConnectToMoreBuildings() const { return !frozen && ConnectionCount() < maxLinks; }
    bool IsConnectedTo(const FakeBuilding* b) const {
        return std::find(links.begin(), links.end(), b) != links.end();
    }
    const std::vector<FakeBuilding*>& GetBuildingsInReach() { return reach; }
    std::vector<FakeBuilding*> GetConnectedBuildingsTo() const {
        std::vector<FakeBuilding*> out;
        for (const FakeBuilding& b : *world)
            if (b.IsConnectedTo(this)) out.push_back(const_cast<FakeBuilding*>(&b));
        return out;
    }
};

// Owns the buildings (a deque, so pointers stay put) and knows all of them for GetConnectedBuildingsTo.
struct FakeBoard {
    std::deque<FakeBuilding> all;

    FakeBuilding& Add(BuildingTeam team, BuildingType type = BuildingType::REGULAR, int score = 20,
                      float rate = 1.0f) {
        FakeBuilding& b = all.emplace_back();
        b.team = team;
        b.buildingType = type;
        b.score = score;
        b.rate = rate;
        b.world = &all;
        return b;
    }
    static void Link(FakeBuilding& from, FakeBuilding& to) { from.links.push_back(&to); }
};

}  // namespace lf::test
