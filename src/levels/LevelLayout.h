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

    // Scores a building may start with or hold. The designed levels stay far below the top (65 is the
    // highest shipped maximum); a score in the millions would build a floor object per few points.
    static constexpr int kMinScore = 0;
    static constexpr int kMaxScore = 999;

    // Reads a level document. On failure returns nothing and sets *error to "<file>: <problem>"
    // (malformed JSON, a document that is not an object, a list member that is not a list of objects,
    // or a value Validate refuses). Scalar members of the wrong type are warned about and keep their
    // defaults, as every record read does; so are the problems Warnings lists. With logWarnings off
    // nothing is logged (a caller that only checks a document the loader will read again).
    static std::optional<LevelLayout> Parse(std::string_view text, std::string_view fileName,
                                            std::string* error = nullptr, bool logWarnings = true);
    // Reads the file at path (any path: the simulator and the tools are given one on their command line).
    static std::optional<LevelLayout> LoadFile(const std::string& path, std::string* error = nullptr);

    // The values the loader cannot build from: a building type outside 0..4 or team outside 0..4, a start
    // or maximum score outside kMinScore..kMaxScore, a bot team other than 2..4, a scripted step of
    // unknown kind, and position / rotation / scale lists shorter than the lists they belong to. Returns
    // the first problem found (naming the entry), or an empty string.
    std::string Validate() const;

    // What a level can be played with but is probably not what its designer meant: two buildings with
    // one id (look-ups by id find the first), a link or cut step of a bot naming an id no building has
    // (the bot's script ends there), a building that takes the golden tower's id 999. One line per
    // problem, naming the entry.
    std::vector<std::string> Warnings() const;

    // Why the game flow would not start this level, or an empty string: a level needs a building of the
    // player's and one of another owner, or it could never be won or lost.
    std::string PlayableProblem() const;

    // BLUE first, then every other owner in the order its first building appears, each once.
    LevelDescription Describe() const;
};

// Adds a team to a description unless it is already there (`AddTeam`), keeping playerCount in step.
void AddTeam(LevelDescription& description, BuildingTeam team);
// The teams of a description other than BLUE, in order (`GetEnemiesTeam`).
std::vector<BuildingTeam> GetEnemiesTeam(const LevelDescription& description);

}  // namespace lf
