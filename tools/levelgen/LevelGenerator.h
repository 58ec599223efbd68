// Level generator: builds a level document from a seed and a few knobs (opponents, building counts,
// building kinds, walls, symmetry, scripted openings). The result is a LevelLayout ready to be written
// as a level file; tools/levelcheck decides whether it is playable and how hard it is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "levels/LevelLayout.h"
#include "platform/Json.h"

namespace lf {

enum class LevelSymmetry {
    NONE,    // free placement
    POINT,   // every building has a twin reflected through the map centre (one opponent)
    MIRROR,  // every building has a twin reflected across the map's middle line (one opponent); with
             // two or three opponents the neutral buildings are mirrored left to right
};

enum class LevelMapSize { SMALL, MEDIUM, LARGE };

// The knobs. Member names are the names in a plan file (see LevelGenPlan below).
struct LevelGenParams {
    int seed = 1;
    int opponents = 1;          // 0..3 computer opponents (RED, GREEN, YELLOW)
    int playerBuildings = 1;    // buildings the player starts with
    int enemyBuildings = 1;     // buildings each opponent starts with
    int neutrals = 3;           // neutral buildings
    std::vector<int> types;     // building kinds a neutral may take (BuildingType values 0..3); empty: 0
    float specialShare = 0.3f;  // share of neutrals that take a kind other than REGULAR from `types`
    int minSpecial = 0;  // at least this many neutrals of another kind (a level introducing a kind shows it)
    int walls = 0;       // wall obstacles; a symmetric map rounds up to whole twin pairs
    int mystery = 0;     // neutral buildings with a hidden score
    int flying = 0;      // neutral buildings that fly (their links cross walls)
    std::string symmetry = "none";  // "none", "point" or "mirror"
    std::string size = "medium";    // "small", "medium" or "large"
    int playerScore = 20;
    int enemyScore = 20;
    int neutralMin = 5;
    int neutralMax = 12;
    int maxScore = 65;
    float botMinTime = 3.5f;  // bot pause between decisions
    float botMaxTime = 5.0f;
    int openingMoves = 0;  // scripted CONNECT steps each bot plays first (toward its nearest neutrals)
    bool allowTakeover = true;
    std::string variation = "auto";  // "auto": possible when nothing is scripted; "yes"; "no"
    int freeTowerSpots = 3;          // golden tower spots that must stay more than 5 away from every building

    template <class V>
    void Visit(V& v) {
        v("seed", seed);
        v("opponents", opponents);
        v("playerBuildings", playerBuildings);
        v("enemyBuildings", enemyBuildings);
        v("neutrals", neutrals);
        v("types", types);
        v("specialShare", specialShare);
        v("minSpecial", minSpecial);
        v("walls", walls);
        v("mystery", mystery);
        v("flying", flying);
        v("symmetry", symmetry);
        v("size", size);
        v("playerScore", playerScore);
        v("enemyScore", enemyScore);
        v("neutralMin", neutralMin);
        v("neutralMax", neutralMax);
        v("maxScore", maxScore);
        v("botMinTime", botMinTime);
        v("botMaxTime", botMaxTime);
        v("openingMoves", openingMoves);
        v("allowTakeover", allowTakeover);
        v("variation", variation);
        v("freeTowerSpots", freeTowerSpots);
    }
};

// Smallest distance the generator keeps between two building centres (more than the checker's rule,
// so a generated map never sits on the limit).
inline constexpr float kGenSpacing = 3.6f;

// Makes a level. Deterministic for the same parameters. Fails (nothing, *error set) when the knobs are
// out of range or no placement satisfying the spacing and golden tower rules is found in the tries.
std::optional<LevelLayout> GenerateLevel(const LevelGenParams& params, std::string* error = nullptr);

// The level file text of a layout (members in the file format's order, two-space indent).
std::string WriteLevelFile(const LevelLayout& layout);

// A plan: several levels, each a file name and its knobs. Member "defaults" holds knobs shared by every
// entry; each entry of "levels" overrides them and names its "file" (relative to the output folder).
//   { "defaults": { "size": "small" }, "levels": [ { "file": "campaign/c001.json", "seed": 3 }, … ] }
struct LevelGenPlanEntry {
    std::string file;
    LevelGenParams params;
};
std::optional<std::vector<LevelGenPlanEntry>> ReadLevelGenPlan(const Json& plan, std::string_view fileName,
                                                               std::string* error);

}  // namespace lf
