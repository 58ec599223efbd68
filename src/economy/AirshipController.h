// Reward airships: while a level is played and the player has left the screen alone long enough, a small
// airship now and then crosses the sky. A tap collects it and drops a reward drawn by the tuning's
// weights: coins, or a power effect that hits every building it can act on. The first airships are free;
// after them one in every few costs an interstitial advertisement (none is ever available on this
// edition, so those airships fly on). The count of collected airships is saved ("NbAirshipsCollected").
//
// One controller lives in each level (Install makes it); the screens place the tap target over the
// airship and give the rewards a place to show (SetRewardParent).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "battle/LevelManager.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Random.h"
#include "platform/Routine.h"
#include "platform/Tween.h"
#include "platform/ui/UiRect.h"

namespace lf {

class GameObject;
class ParticleEffect;
class Transform;

enum class AirshipReward : int { COINS = 0, GROWTH = 1, FREEZE = 2, METEOR = 3, SHIELD = 4 };
const char* AirshipRewardName(AirshipReward reward);  // "COINS", "GROWTH", "FREEZE", "METEOR", "SHIELD"
// A reward drawn by the tuning's weights from the shared generator.
AirshipReward GetRandomReward();
// The reward a uniform draw in [0, sum of the weights] names (coins, growth, freeze, meteor, else shield).
AirshipReward RewardForDraw(float draw);

class AirshipController : public Component {
public:
    static constexpr const char* kTypeName = "AirshipController";
    enum class AirshipStateEnum { HIDDEN = 0, ONBOARD = 1, COLLECTED = 2 };

    // The airship's life, for the screens and the simulator (static: they listen across levels).
    static inline Event<int> AirshipSpawned;                   // (path index)
    static inline Event<AirshipReward, int> AirshipCollected;  // (reward, airships collected so far)
    static inline Event<> AirshipLeft;                         // flew off the end of its path
    static void ResetListeners();

    // Reward templates by name ("COINS", …), for every level from now on. The economy registers the
    // coins; the power-up layer registers the four powers.
    static void RegisterRewardTemplate(const std::string& name, Prefab reward);
    // Makes a controller in every level from now on (once per process).
    static void Install();

    // ---- state, in the order of the game's data model ------------------------------------------------
    Ref<GameObject> airshipVisualsContainer;
    Prefab airshipCollectEffect;
    std::vector<Vector3> airshipPathStartPoints;
    std::vector<Vector3> airshipPathEndPoints;
    std::vector<Vector3> airshipPathRotation;
    float airshipSpeed = 3.5f;
    std::map<std::string, Prefab> rewardTemplates;
    AirshipStateEnum airshipState = AirshipStateEnum::HIDDEN;
    int _totalInactivityTimeForNextDrop = 0;
    float _nextDropMinTime = 0;

    // Airships collected over the whole game (read from the store on first use).
    int NbAirshipsCollected();
    bool IsNextAirShipFree();
    // The tap target was tapped: a free airship is collected; a paid one needs an interstitial.
    void OnAirshipTapped();
    // Collects the airship on screen.
    void OnAirShipCollected();
    AirshipStateEnum State() const { return airshipState; }
    // Where the airship is now (for the tap target), and whether the touch-me invitation still applies.
    Vector3 AirshipPosition() const;
    bool ShowCallToAction();
    // The place the rewards show in (the HUD's); without one they still pay, unseen.
    void SetRewardParent(UiRect* parent) { _rewardParent = parent; }
    void SetLevel(LevelManager* level);
    // The idle time of the level (seconds without a finger on the screen).
    float IdleTime() const;

    void Start() override;
    void OnDestroy() override;

    // Tests: forget the saved count read.
    void ForgetCount() { _NbAirshipsCollected = -1; }

private:
    Routine IDrop();
    Routine ICollect();
    void Fly();
    Ref<LevelManager> _lm;
    Ref<UiRect> _rewardParent;
    int _NbAirshipsCollected = -1;
    Tween _flight;
    bool _paidTapPending = false;
    // Which way an airship crosses is only for the eye: it is drawn from a stream of its own, seeded
    // from the run's generator, so an airship going by changes nothing in the battle's chances.
    RandomGenerator _pathRandom;
};

// The coins reward: "+50" rises over the airship's place and the coins are paid once, a second later.
class AirshipCoinReward : public Component {
public:
    static constexpr const char* kTypeName = "AirshipCoinReward";
    static const Prefab& Template();  // "airship_reward_coins"
    void Start() override;

private:
    Routine IRun();
};

// Lays a spawned reward's box out under the parent at a canvas position (clamped to the tuning's area).
void PlaceReward(GameObject& reward, UiRect* parent, Vector2 canvasPosition);

}  // namespace lf
