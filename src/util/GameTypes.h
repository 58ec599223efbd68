// Value types shared by every part of the game: teams, building kinds, modes, currencies, tutorial
// steps, unit looks, the current level's description and camera poses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace lf {

// Owner of a building or unit. "Enemy" means a team above BLUE.
enum class BuildingTeam : int { NONE = 0, BLUE = 1, RED = 2, GREEN = 3, YELLOW = 4 };

inline bool IsEnemyTeam(BuildingTeam t) { return static_cast<int>(t) > static_cast<int>(BuildingTeam::BLUE); }

enum class BuildingType : int { REGULAR = 0, DEFENSE = 1, ATTACK = 2, ATTACK_AND_DEFENSE = 3, GOLDEN = 4 };

enum class EGameMode : int { CAMPAIGN = 0, BATTLE = 1, DAILY_CHALLENGE = 2 };

enum class CurrencyType : int { Coins = 0, Crowns = 1 };

enum class TutorialStep : int {
    NONE = 0,
    CONNECT = 1,
    CUT = 2,
    ATTACK = 3,
    DEFENSE = 4,
    ATTACK_DEFENSE = 5,
    MYSTERY = 6,
    FLYING = 7,
    POWERUP_DOUBLE = 8,
    POWERUP_METEOR = 9,
    POWERUP_SHIELD = 10,
    POWERUP_FREEZE = 11,
    ONBOARDING_MULTIPLE = 12,
    ONBOARDING_CUT = 13,
    ONBOARDING_TAKEOVER = 14,
    ONBOARDING_MAXLEVEL = 15,
    ONBOARDING_CONNECT = 16,
    BATTLE_MODE = 17,
    COUNT = 18,
};

enum class WorldMapStep : int { START = 0, WIN = 1, LOSE = 2, UNLOCK = 3 };

// The look of a team's units: four item identifiers.
struct AvatarCustomizaion {
    std::string head;
    std::string body;
    std::string sword;
    std::string shield;
    friend bool operator==(const AvatarCustomizaion&, const AvatarCustomizaion&) = default;
};

// The teams of the level being played.
struct LevelDescription {
    int playerCount = 0;
    std::vector<BuildingTeam> teamInvolved;
};

class Camera;

// A camera pose, handed between the home scene and the level camera.
struct CameraSettings {
    Vector3 pos{0};
    Quaternion rot{1, 0, 0, 0};
    float fov = 0;  // 0 or less: no pose stored yet

    static CameraSettings From(const Camera& camera);
    void SetToSetting(Camera& camera) const;
    // Moves position, rotation and field of view to this pose over one second each.
    void AnimateToSetting(Camera& camera, std::function<void()> onComplete = nullptr) const;
};

}  // namespace lf
