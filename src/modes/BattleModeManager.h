// Battle mode's part in a level: the emoji reactions of captures between two teams (the captured
// building looks sad, or the one that took it looks happy), and the faces they are drawn from.
// The rest of battle mode (matchmaking, placings, medals) stands on this manager as it arrives.
#pragma once

#include <string>
#include <vector>

#include "util/GameTypes.h"
#include "util/SingletonMB.h"

namespace lf {

class Building;
class LevelManager;

class BattleModeManager : public SingletonMB<BattleModeManager> {
public:
    static constexpr const char* kTypeName = "BattleModeManager";

    std::vector<std::string> happyFaces{"emoji_happy"};
    std::vector<std::string> sadFaces{"emoji_sad"};

    std::string GetRandomHappyFace() const;
    std::string GetRandomSadFace() const;
    // A capture in a battle-mode level: about one in three between two teams shows a reaction.
    void OnBuildingCaptured(const LevelManager& level, Building* building, BuildingTeam oldTeam,
                            Building* fromBuilding);

    void Awake() override;
    void OnDestroySpecific() override;

private:
    void Watch(LevelManager* level);
    int _levelListener = 0;
};

}  // namespace lf
