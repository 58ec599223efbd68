// The environmental hazard of a level: a meteor shower, an ice tornado or a thunder storm, chosen by the
// level's number from the tuning's lists. A countdown of game time (faster under fast forward) runs
// before each strike; the warning comes in its last seconds with the offer of a protection (paid by a
// video) that spares the player's buildings from the tornado and the storm. After a strike the countdown
// starts again, until the level is won or lost.
//
// One lives on the level's power-up object; the level's play start calls Init (its Hazards phase).
#pragma once

#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Routine.h"

namespace lf {

class Building;
class GameObject;
class LevelManager;
class MeshRenderer;
class ParticleEffect;

enum class HazardType : int { NONE = 0, METEOR_SHOWER = 1, ICE_TORNADO = 2, THUNDER_STORM = 3 };
const char* HazardTypeName(HazardType type);  // "NONE", "METEOR_SHOWER", "ICE_TORNADO", "THUNDER_STORM"

// The hazard the tuning gives a level number (NONE while the record is off). A level in several lists
// gets the first of ice tornado, meteor shower, thunder storm.
HazardType GetHazardForLevel(int level);

// Something a strike did to a building, for listeners.
struct HazardHitReport {
    HazardType type = HazardType::NONE;
    int buildingId = 0;
    const char* what = "";  // "damage" (meteors, bolts) or "freeze" (the tornado, once per stay)
    int amount = 0;
    bool neutralized = false;
};

// One falling rock of the meteor shower (at a building, or a harmless near miss at a point).
class HazardMeteor : public Component {
public:
    static constexpr const char* kTypeName = "HazardMeteor";
    int Damage = 10;
    float FallingSpeed = 10;
    Ref<ParticleEffect> FallPS;
    Ref<ParticleEffect> ImpactPS;
    Ref<MeshRenderer> _impactFlash;
    Vector3 StartZoneOffset{2.0f, 14.0f, -2.0f};
    Vector3 EndZoneOffset{0};

    static const Prefab& Template();  // "hazard_meteor"
    // Falls after `delay` seconds of game time on the building (or at the point when it is null).
    void Launch(Building* target, const Vector3& point, float delay);

private:
    Routine IFall(Ref<Building> target, float delay);
};

// One lightning bolt of the thunder storm: it grows in over its building, strikes a few times, and goes.
class HazardThunder : public Component {
public:
    static constexpr const char* kTypeName = "HazardThunder";
    int DamagePerHit = 4;
    int NumberHit = 3;
    Ref<ParticleEffect> ImpactPS;
    bool IsFinished = false;
    Vector3 _originScale{1};

    static const Prefab& Template();  // "hazard_thunder"
    void Awake() override;            // records its scale and shrinks to nothing
    void Strike(Building* target);

private:
    Routine IStrike(Ref<Building> target);
};

class HazardManager : public Component {
public:
    static constexpr const char* kTypeName = "HazardManager";

    // The hazard clocks' events (static: the simulator and the screens listen across levels).
    static inline Event<HazardType, float> HazardWarning;  // the warning starts (seconds before the strike)
    static inline Event<HazardType> HazardStrike;          // a strike begins
    static inline Event<const HazardHitReport&> HazardHit;
    static inline Event<> ProtectionBought;
    static void ResetListeners();

    // ---- state, in the order of the game's data model ------------------------------------------------
    HazardType _currentHazardType = HazardType::NONE;
    float _timeBeforeNextHazard = 0;
    bool IsProtected = false;
    Prefab _protectionDome;
    std::vector<std::pair<Ref<Building>, Ref<GameObject>>> Shields;  // each building's dome
    Prefab _tornadoTemplate;
    float _tornadoSpeed = 2.5f;
    float TornadoFreezeRadius = 4;
    float TornadoFreezeDuration = 2;
    Ref<GameObject> _tornado;
    Vector3 _tornadoStartPosition{0};
    Vector3 _tornadoEndPosition{0};
    float _tornadoAppearXMin = -15, _tornadoAppearXMax = 15;
    float _tornadoAppearZMin = -7, _tornadoAppearZMax = 10;
    float _tornadoFreezeNextUpdate = 0;
    std::vector<std::pair<Ref<Building>, float>> _tornadoFrozenBuildingTimeLeft;  // in order of freezing
    Prefab _meteorTemplate;
    std::vector<Vector3> _meteorMissedPositions;
    float _meteorAppearXMin = -10, _meteorAppearXMax = 10;
    float _meteorAppearZMin = -10, _meteorAppearZMax = 15;
    Prefab _thunderTemplate;
    int NumberThunders = 3;
    std::vector<Ref<HazardThunder>> _thundersList;
    bool _hasHazardOnCurrentLevel = false;

    HazardManager();

    // ---- properties --------------------------------------------------------------------------------
    HazardType Hazard() const { return _currentHazardType; }
    float TimeBeforeHazard() const { return _timeBeforeNextHazard; }
    bool IsWaitingForHazard() const {
        return _currentHazardType != HazardType::NONE && _timeBeforeNextHazard > 0;
    }
    bool IsHazardActive() const {
        return _currentHazardType != HazardType::NONE && _timeBeforeNextHazard == 0;
    }
    bool HasHazardOnCurrentLevel() const { return _hasHazardOnCurrentLevel; }
    // The kind of this level's hazard, between strikes too (NONE without one).
    HazardType LevelHazard() const { return _levelHazard; }

    // The level's play start: the hazard is chosen and its countdown starts.
    void Init();
    // The level (the number, the buildings, the end); set by the power-up layer when it makes the manager.
    void SetLevel(LevelManager* level) { _level = level; }
    // Whether the protection can be offered now (not yet protected, and an advertisement can pay).
    bool CanOfferProtection() const;
    // The protection button: an interstitial (UseFS) or a rewarded video pays for it.
    void OnProtectionClicked();

    void Update() override;

private:
    void Select();
    void StartStrike();
    void EndStrike();
    void StartMeteorShower();
    Routine IEndMeteorShower(float after);
    void StartTornado();
    void UpdateTornado(float dt);
    void UpdateThaw(float dt);
    void StartThunderStorm();
    void UpdateThunderStorm();
    void UpdateDomes();
    bool LevelOver() const;
    std::vector<Building*> Buildings() const;

    Ref<LevelManager> _level;
    HazardType _levelHazard = HazardType::NONE;
    bool _warned = false;
    bool _nearMissesBuilt = false;
    bool _protectionPending = false;
};

}  // namespace lf
