// Everything needed to build one level scene, decided by whoever asks for the level (the game flow, the
// simulator, a test): the document, the scene it goes into, the level's context for the controller, and
// the providers of the features that shape a level (building skins, today's daily challenge). The loader
// reads nothing else.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "battle/LevelContext.h"
#include "platform/Prefab.h"
#include "util/GameTypes.h"

namespace lf {

struct LevelRequest {
    std::string sceneName;  // "JSONLevels", "Level_0", …
    std::string levelData;  // the document text
    std::string levelName;  // its file name, for messages
    LevelContext context;   // mode, numbers, start bonus, camera hand-over
    // Catalogue size for the replay shuffle; unset: no shuffle.
    std::optional<int> catalogueLevelCount;
    // Whether the document's bot records make their bots (the simulator's --no-bots turns it off).
    bool createBots = true;

    // The equipped building skin's template for a building type; unset or null: the classic templates.
    std::function<const Prefab*(BuildingType)> buildingSkin;
    // Today's daily challenge document (text and name), asked for when the mode is DAILY_CHALLENGE;
    // unset or an empty text: `levelData` is played.
    struct LevelText {
        std::string text;
        std::string name;
    };
    std::function<LevelText()> dailyChallengeLevel;
};

}  // namespace lf
