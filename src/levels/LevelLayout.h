// A whole level file: the buildings and their positions, the obstacles, the computer opponents and
// whether the level may be shuffled on a replay. Parsing checks the values the loader relies on, so a
// broken file is reported (file name and problem) before anything is built from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "levels/LevelData.h"
#include "platform/Json.h"
#include "platform/Math.h"
#include "util/GameTypes.h"

namespace lf {

struct LevelLayout {
    std::vector<SerializableEditorBuilding> buildings;
    std::vector<LevelBotData> bots;
    std::vector<Vector3> buildings_pos;
    std::vector<Vector3> obstacles_pos;
    std::vector<Vector3> obstacles_rot;    // Euler angles in degrees
    std::vector<Vector3> obstacles_scale;  // local scale: the obstacle template is a 1 x 1 x 1 box
    bool isVariationPossible = false;

    template <class V>
    void Visit(V& v) {
        v("buildings", buildings);
        v("bots", bots);
        v("buildings_pos", buildings_pos);
        v("obstacles_pos", obstacles_pos);
        v("obstacles_rot", obstacles_rot);
        v("obstacles_scale", obstacles_scale);
        v("isVariationPossible", isVariationPossible);
    }

    // Reads a level document. On failure returns nothing and sets *error to "<file>: <problem>"
    // (malformed JSON, a document that is not an object, or a value Validate refuses). Members of the
    // wrong type are logged as warnings and keep their defaults, as every record read does.
    static std::optional<LevelLayout> Parse(std::string_view text, std::string_view fileName,
                                            std::string* error = nullptr);
    // Reads the file at path (any path: the simulator and the tools are given one on their command line).
    static std::optional<LevelLayout> LoadFile(const std::string& path, std::string* error = nullptr);

    // The values the loader cannot build from: a building type outside 0..4 or team outside 0..4, a bot
    // team other than 2..4, a scripted step of unknown kind, and position / rotation / scale lists shorter
    // than the lists they belong to. Returns the first problem found, or an empty string.
    std::string Validate() const;

    // BLUE first, then every other owner in the order its first building appears, each once.
    LevelDescription Describe() const;
};

// Adds a team to a description unless it is already there (`AddTeam`), keeping playerCount in step.
void AddTeam(LevelDescription& description, BuildingTeam team);
// The teams of a description other than BLUE, in order (`GetEnemiesTeam`).
std::vector<BuildingTeam> GetEnemiesTeam(const LevelDescription& description);

}  // namespace lf
