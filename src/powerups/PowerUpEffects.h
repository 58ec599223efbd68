// What each power-up does to one building. Using a power-up spawns one copy of its effect template per
// building; the copy plays its effect (a meteor falls, units grow in, ice holds the building, a dome
// shields it), waits for its particles and destroys itself. Airship rewards play the same templates with
// a forced strength.
//
// Every effect starts the same way: while tap use is on, a random delay of up to 0.35 s of game time
// (so a tap on many buildings lands scattered), then the level notes that a power was used.
#pragma once

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Routine.h"
#include "powerups/PowerUpData.h"

namespace lf {

class Building;
class MeshRenderer;
class ParticleEffect;

// One thing an effect did to a building, for listeners (the simulator's event stream, tests).
struct PowerEffectReport {
    PowerUpType type = PowerUpType::UNKNOWN;
    int buildingId = 0;
    const char* what = "";  // "damage", "grow", "freeze", "thaw", "shield", "unshield"
    int amount = 0;         // units removed or added, seconds frozen or shielded
    bool neutralized = false;
};

// Takes `damage` units off a building as a falling rock does (bricks fly, floors drop), never below 0;
// at 0 the building turns neutral and drops its links (through the level's judge). Returns the units
// taken. Shields do not stop it. Meteors of power-ups and of the meteor shower and thunder bolts use it.
int StrikeBuilding(Building& building, int damage);

// The look shared by the power-up's meteor and the shower's: a glowing rock with its trail on the fall
// object, and a burst of light that the impact sets off (returned, hidden until then).
void BuildMeteorRock(GameObject& fall);
MeshRenderer* BuildImpactFlash(GameObject& root);
void PlayImpactFlash(MeshRenderer* flash);

class PowerUpBase : public Component {
public:
    static inline Event<const PowerEffectReport&> EffectApplied;

    // The eligibility of the effect of a type (what its AllowedToActivate says).
    static bool AllowedToActivate(PowerUpType type, const Building& b);

    // Moves the effect object to the building and starts the effect.
    void PlayEffect(Building* target);
    virtual bool AllowedToActivate(const Building& b) const { return AllowedToActivate(Type(), b); }
    // Strength used instead of the normal one when above 0 (units, seconds).
    virtual void SetForcedStrength(int /*strength*/) {}
    virtual PowerUpType Type() const = 0;
    bool IsRunning() const { return _effect.IsRunning(); }

    void OnDisable() override;
    void OnDestroy() override;

protected:
    // The effect routine (it begins with Common()).
    virtual Routine Effect(Ref<Building> target) = 0;
    // The shared start: the random delay of tap use, then the level's power-used flag.
    Routine Common();
    // Waits until the particle effects given have stopped, then destroys this effect object.
    Routine FinishWhenStopped(Ref<ParticleEffect> a, Ref<ParticleEffect> b);
    void Report(const Building& b, const char* what, int amount, bool neutralized = false) const;
    static bool PowerUpsEnabled();

    RoutineHandle _effect;
};

// Meteor: a rock falls on the building and takes units off it; at 0 the building turns neutral.
class Meteorite : public PowerUpBase {
public:
    static constexpr const char* kTypeName = "Meteorite";
    int _Damage = 10;
    float _FallingSpeed = 10;
    Ref<ParticleEffect> _MeteoriteFall;
    Ref<ParticleEffect> _MeteoriteImpact;
    Vector3 _StartZoneOffset{0};
    Vector3 _EndZoneOffset{0};
    int _forcedDamage = -1;
    // Where the rock starts above the building's top (the offsets are set from it for each target).
    Vector3 _dropFrom{1.5f, 11.0f, -1.5f};
    Ref<MeshRenderer> _impactFlash;

    static const Prefab& Template();  // "power_meteor"
    static bool Allowed(const Building& b);
    int Damage() const;
    PowerUpType Type() const override { return PowerUpType::METEOR; }
    void SetForcedStrength(int strength) override { _forcedDamage = strength; }

protected:
    Routine Effect(Ref<Building> target) override;
};

// Grow: units arrive one by one over a second, up to the building's maximum.
class LevelUp : public PowerUpBase {
public:
    static constexpr const char* kTypeName = "LevelUp";
    int _ScoreToAdd = 20;
    float _EffectDuration = 1;
    Ref<ParticleEffect> _Particles;
    Vector3 _ParticlesOffset{0};
    int _forcedScoreToAdd = -1;

    static const Prefab& Template();  // "power_grow"
    static bool Allowed(const Building& b);
    int ScoreToAdd() const;
    PowerUpType Type() const override { return PowerUpType::GROW; }
    void SetForcedStrength(int strength) override { _forcedScoreToAdd = strength; }

protected:
    Routine Effect(Ref<Building> target) override;
};

// Freeze: the building drops its links and neither grows nor links for the duration.
class Freeze : public PowerUpBase {
public:
    static constexpr const char* kTypeName = "Freeze";
    float _Duration = 15;
    Ref<ParticleEffect> _ParticlesOnSpawn;
    Ref<ParticleEffect> _ParticlesOnDespawn;
    int _forcedDuration = -1;

    static const Prefab& Template();  // "power_freeze"
    static bool Allowed(const Building& b);
    float Duration() const;
    PowerUpType Type() const override { return PowerUpType::FREEZE; }
    void SetForcedStrength(int strength) override { _forcedDuration = strength; }

protected:
    Routine Effect(Ref<Building> target) override;
};

// Shield: arriving enemy units take nothing from the building for the duration (meteors still do).
class Shield : public PowerUpBase {
public:
    static constexpr const char* kTypeName = "Shield";
    float _ShieldDuration = 10;
    Ref<ParticleEffect> _ParticlesOnSpawn;
    Ref<ParticleEffect> _ParticlesOnDespawn;
    Ref<MeshRenderer> _ShieldRender;
    int _forcedDuration = -1;

    static const Prefab& Template();  // "power_shield"
    static bool Allowed(const Building& b);
    float Duration() const;
    PowerUpType Type() const override { return PowerUpType::SHIELD; }
    void SetForcedStrength(int strength) override { _forcedDuration = strength; }

protected:
    Routine Effect(Ref<Building> target) override;
};

}  // namespace lf
