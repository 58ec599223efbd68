// The four power-up effects and their templates.
#include "powerups/PowerUpEffects.h"

#include <algorithm>

#include "battle/Building.h"
#include "battle/GameCamera.h"
#include "battle/LevelManager.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/Tween.h"
#include "powerups/EffectParts.h"
#include "services/AudioManager.h"
#include "services/Tuning.h"
#include "services/tuning/PowerUpsConfig.h"

namespace lf {

namespace {

// Turns a power-up into something that happens to one building over time. PlayEffect places the
// effect object on the building and starts its Effect routine, which runs Common, changes the
// building, reports what it did through EffectApplied and ends by destroying its own object. The
// building is held as a Ref and looked up again after waits, as it may be gone by then. Strengths
// and durations come from a forced value, else from the tuning while power-ups are on, else from
// the effect's own field.
const PowerUpsConfig& Config() {
    return RemoteConfigLoader::Get<PowerUpsConfig>();
}

using effect_parts::Child;
using effect_parts::Mesh;
using effect_parts::Particles;
using effect_parts::Playing;

}  // namespace

// ---- the meteor's look ----------------------------------------------------------------------------------

void BuildMeteorRock(GameObject& fall) {
    Mesh(fall, "sphere", {{0, 0, 0}, {0.7f, 0.7f, 0.7f}}, Color(0.5f, 0.24f, 0.12f),
         Color(0.95f, 0.4f, 0.06f));
    // The trail glows behind it, up the way it came.
    Mesh(*Child(fall, "Trail1", {0.18f, 1.25f, -0.18f}), "sphere", {{0, 0, 0}, {0.5f, 0.5f, 0.5f}},
         Color(1.0f, 0.6f, 0.15f, 0.7f), Color(0.9f, 0.45f, 0.1f));
    Mesh(*Child(fall, "Trail2", {0.36f, 2.4f, -0.36f}), "sphere", {{0, 0, 0}, {0.34f, 0.34f, 0.34f}},
         Color(1.0f, 0.8f, 0.3f, 0.45f), Color(0.8f, 0.5f, 0.15f));
    fall.SetActive(false);  // out of sight until it falls
}

MeshRenderer* BuildImpactFlash(GameObject& root) {
    GameObject* go = Child(root, "Flash");
    MeshRenderer* flash = Mesh(*go, "sphere", {{0, 0, 0}, {1, 1, 1}}, Color(1.0f, 0.75f, 0.25f, 0.85f),
                               Color(1.0f, 0.55f, 0.15f));
    go->SetActive(false);
    return flash;
}

// Alpha and scale are set back first, as an earlier flash leaves them at 0 and 2.4. OutQuad makes
// the sphere swell fast at first, while InQuad keeps it bright before it fades, both within 0.4 s.
void PlayImpactFlash(MeshRenderer* flash) {
    if (!flash) return;
    Transform& t = flash->transform();
    flash->gameObject().SetActive(true);
    flash->material().color.a = 0.85f;
    t.SetLocalScale(Vector3(0.4f));
    DOScale(t, 2.4f, 0.4f).SetEase(Ease::OutQuad);
    DOFade(flash, 0.0f, 0.4f).SetEase(Ease::InQuad);
}

// ---- the shared strike ---------------------------------------------------------------------------------

int StrikeBuilding(Building& b, int damage) {
    b.PlayAllFallBricks();
    // Negative damage counts as 0, and damage is cut to the score that is left: 10 against a score
    // of 7 takes 7, and 7 is what the caller gets back to report.
    int d = std::max(0, damage);
    if (b.Score() - d <= 0) d = std::max(0, b.Score());
    b.IncreaseScore(static_cast<float>(-d));
    b.RefreshHeight(true);
    if (b.Score() <= 0) {
        // A building struck down to nothing stands at exactly 0 (not a sliver below it) and belongs to
        // nobody; a strike never captures it for anyone.
        if (b._score != 0) b.IncreaseScore(-b._score);
        b.Neutralize();
    }
    return d;
}

// ---- the base ------------------------------------------------------------------------------------------

bool PowerUpBase::AllowedToActivate(PowerUpType type, const Building& b) {
    // The check needs no effect object, so it goes to a static rule of each class. A type not
    // listed is accepted here, which leaves the decision to the caller's team test.
    switch (type) {
        case PowerUpType::METEOR:
            return Meteorite::Allowed(b);
        case PowerUpType::GROW:
            return LevelUp::Allowed(b);
        case PowerUpType::FREEZE:
            return Freeze::Allowed(b);
        case PowerUpType::SHIELD:
            return Shield::Allowed(b);
        default:
            return true;
    }
}

bool PowerUpBase::PowerUpsEnabled() {
    return Config().IsEnabled;
}

// A null target starts nothing. Playing again stops the routine still running, so one object never
// runs two effects at once. The position is taken once, at the start.
void PowerUpBase::PlayEffect(Building* target) {
    if (!target) return;
    transform().SetPosition(target->position());
    StopRoutine(_effect);
    _effect = StartRoutine(Effect(Ref<Building>(target)));
}

void PowerUpBase::OnDisable() {
    StopRoutine(_effect);
    _effect = RoutineHandle{};
}

void PowerUpBase::OnDestroy() {
    StopRoutine(_effect);
    _effect = RoutineHandle{};
}

// First step of every effect. In click mode a random wait of up to 0.35 s spreads out effects
// started together, and the level is told that a power was used after that wait, not before it.
Routine PowerUpBase::Common() {
    if (Config().IsEnabled && Config().UseClickInsteadOfDragDrop) co_await Wait(Random::Range(0.0f, 0.35f));
    if (LevelManager* lm = LevelManager::Instance()) lm->SetPowerUsed();
}

// Must be the last step of an effect, since it destroys the object that runs it. LevelUp has a
// single particle effect and passes an empty Ref for the other.
Routine PowerUpBase::FinishWhenStopped(Ref<ParticleEffect> a, Ref<ParticleEffect> b) {
    while (Playing(a) || Playing(b)) co_await NextFrame();
    GameObject::Destroy(&gameObject());
}

// The meaning of `amount` follows `what`: score taken for damage, score gained for grow, whole
// seconds for freeze and shield, 0 for thaw and unshield.
void PowerUpBase::Report(const Building& b, const char* what, int amount, bool neutralized) const {
    PowerEffectReport r;
    r.type = Type();
    r.buildingId = b.id;
    r.what = what;
    r.amount = amount;
    r.neutralized = neutralized;
    EffectApplied.Invoke(r);
}

// ---- meteor --------------------------------------------------------------------------------------------

bool Meteorite::Allowed(const Building& b) {
    return b.Score() > 0;
}

int Meteorite::Damage() const {
    if (_forcedDamage > 0) return _forcedDamage;
    return PowerUpsEnabled() ? Config().MeteorDamage : _Damage;
}

Routine Meteorite::Effect(Ref<Building> target) {
    co_await Common();
    // Offsets are local to the effect object, which was placed at the building's position: a roof
    // at y 6 on a building at y 1 ends the fall at (0, 5, 0).
    if (Building* b = target.Get()) {
        // Dropped onto the roof: from above and to one side down to the top of the stack.
        _EndZoneOffset = Vector3(0, b->RoofRestPosition().y - b->position().y, 0);
        _StartZoneOffset = _EndZoneOffset + _dropFrom;
    }
    ParticleEffect* fall = _MeteoriteFall.Get();
    ParticleEffect* impact = _MeteoriteImpact.Get();
    if (fall) {
        fall->transform().SetLocalPosition(_StartZoneOffset);
        fall->gameObject().SetActive(true);
        fall->Play();
    }
    if (impact) impact->Stop();
    // p is the share of the way covered, so a _FallingSpeed of 2 takes about half a second from
    // any height. p is clamped to 1, where mix returns the end point exactly; that is what lets
    // the != test end the loop.
    float p = 0;
    while (fall && fall->transform().localPosition() != _EndZoneOffset) {
        fall->transform().SetLocalPosition(
            glm::mix(_StartZoneOffset, _EndZoneOffset, std::clamp(p, 0.0f, 1.0f)));
        p += Time::deltaTime() * _FallingSpeed;
        co_await NextFrame();
        // Fetched again after the wait, as the falling part may have been destroyed in the
        // meantime; the loop then ends and the strike still lands.
        fall = _MeteoriteFall.Get();
    }
    if (fall) {
        fall->Stop();
        fall->gameObject().SetActive(false);  // the rock is gone into the roof
    }
    if (impact) {
        impact->transform().SetLocalPosition(_EndZoneOffset);
        impact->Play();
    }
    if (MeshRenderer* flash = _impactFlash.Get()) {
        flash->transform().SetLocalPosition(_EndZoneOffset);
        PlayImpactFlash(flash);
    }
    if (Building* b = target.Get()) {
        // Ownership is read before the strike because StrikeBuilding may clear it; a building that
        // was already neutral is not reported as neutralized.
        const bool owned = b->team != BuildingTeam::NONE;
        const int taken = StrikeBuilding(*b, Damage());
        Report(*b, "damage", taken, owned && b->team == BuildingTeam::NONE);
    }
    if (LevelManager* lm = LevelManager::Instance())
        if (GameCamera* cam = lm->gameCamera.Get()) cam->Shake();
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayMeteor();
    Haptics::Heavy();
    co_await FinishWhenStopped(_MeteoriteFall, _MeteoriteImpact);
}

const Prefab& Meteorite::Template() {
    static const Prefab t{"power_meteor", [](GameObject& go) {
                              auto* m = go.AddComponent<Meteorite>();
                              ParticleEffect* fall =
                                  Particles(go, "Fall", "meteor_fall", Color(1.0f, 0.55f, 0.15f), 0.4f, true);
                              BuildMeteorRock(fall->gameObject());
                              m->_MeteoriteFall = fall;
                              m->_MeteoriteImpact =
                                  Particles(go, "Impact", "meteor_impact", Color(1.0f, 0.45f, 0.1f), 0.9f);
                              m->_impactFlash = BuildImpactFlash(go);
                          }};
    return t;
}

// ---- grow ----------------------------------------------------------------------------------------------

bool LevelUp::Allowed(const Building& b) {
    // There must be more than 5 points of room: with a maximum of 50, a score of 44 is accepted
    // and 45 refused.
    return b.Score() < b.MaxScore() - 5;
}

int LevelUp::ScoreToAdd() const {
    if (_forcedScoreToAdd > 0) return _forcedScoreToAdd;
    return PowerUpsEnabled() ? Config().GrowScoreToAdd : _ScoreToAdd;
}

Routine LevelUp::Effect(Ref<Building> target) {
    co_await Common();
    if (ParticleEffect* p = _Particles.Get()) {
        p->transform().SetLocalPosition(_ParticlesOffset);
        p->Play();
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayBuildingGrow();
    const int n = ScoreToAdd();
    // Read after Common, so the reported amount is the net change while growing: 10 added and 3
    // lost meanwhile gives 7.
    const int before = target ? target->Score() : 0;
    // Points arrive one by one, spread evenly over _EffectDuration: 10 points in 2 s means one
    // every 0.2 s. With n at 0 or less the loop is skipped, so nothing is divided by 0.
    for (int i = 0; i < n; ++i) {
        co_await Wait(_EffectDuration / static_cast<float>(n));
        Building* b = target.Get();
        if (!b) break;
        b->IncreaseScore(1);
        b->RefreshHeight(false);
    }
    if (Building* b = target.Get()) Report(*b, "grow", b->Score() - before);
    co_await FinishWhenStopped(_Particles, Ref<ParticleEffect>());
}

const Prefab& LevelUp::Template() {
    static const Prefab t{"power_grow", [](GameObject& go) {
                              auto* g = go.AddComponent<LevelUp>();
                              g->_ParticlesOffset = Vector3(0, 1.0f, 0);
                              g->_Particles =
                                  Particles(go, "Particles", "grow", Color(0.49f, 0.89f, 0.44f), 1.2f);
                          }};
    return t;
}

// ---- freeze --------------------------------------------------------------------------------------------

bool Freeze::Allowed(const Building& b) {
    return !b.Frozen() && b.team != BuildingTeam::NONE;
}

float Freeze::Duration() const {
    if (_forcedDuration > 0) return static_cast<float>(_forcedDuration);
    return PowerUpsEnabled() ? static_cast<float>(Config().FreezeDuration) : _Duration;
}

Routine Freeze::Effect(Ref<Building> target) {
    co_await Common();
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayFreeze();
    const float duration = Duration();
    if (ParticleEffect* p = _ParticlesOnSpawn.Get()) p->Play();
    int hold = 0;
    if (Building* b = target.Get()) {
        hold = b->AddFreezeHold(Building::FreezeOrigin::POWER_UP);
        Report(*b, "freeze", static_cast<int>(duration));
    }
    co_await Wait(duration);
    Building* b = target.Get();
    // When the building is gone or was thawed early there is nothing to end, so the object goes at
    // once, with neither a thaw report nor despawn particles.
    if (!b || !b->Frozen()) {
        GameObject::Destroy(&gameObject());
        co_return;
    }
    // Only this freeze ends: another one of the same kind that came later, or the ice tornado, stays.
    if (b->ReleaseFreezeHold(hold)) Report(*b, "thaw", 0);
    if (ParticleEffect* p = _ParticlesOnDespawn.Get()) p->Play();
    co_await FinishWhenStopped(_ParticlesOnSpawn, _ParticlesOnDespawn);
}

const Prefab& Freeze::Template() {
    static const Prefab t{"power_freeze", [](GameObject& go) {
                              auto* f = go.AddComponent<Freeze>();
                              f->_ParticlesOnSpawn =
                                  Particles(go, "Spawn", "freeze_spawn", Color(0.7f, 0.92f, 1.0f), 0.8f);
                              f->_ParticlesOnDespawn =
                                  Particles(go, "Despawn", "freeze_despawn", Color(0.85f, 0.97f, 1.0f), 0.6f);
                          }};
    return t;
}

// ---- shield --------------------------------------------------------------------------------------------

bool Shield::Allowed(const Building& b) {
    // Immortal is one flag without a count, and the end of a shield sets it to false. Refusing a
    // building that already has it keeps the end of one shield from cutting another short.
    return !b.Immortal;
}

float Shield::Duration() const {
    float d = _ShieldDuration;
    if (PowerUpsEnabled()) d = static_cast<float>(Config().ShieldDuration);
    if (_forcedDuration > 0) d = static_cast<float>(_forcedDuration);
    return d;
}

Routine Shield::Effect(Ref<Building> target) {
    co_await Common();
    if (ParticleEffect* p = _ParticlesOnSpawn.Get()) p->Play();
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayShield();
    const float duration = Duration();
    if (Building* b = target.Get()) {
        b->SetImmortal(true);
        // The dome covers the whole stack.
        if (MeshRenderer* dome = _ShieldRender.Get()) {
            // The dome reaches for 1.2 above the roof, with 2 as the least height. A roof 4 above
            // the base gives h = 5.2 and a centre at 5.2 * 0.45 = 2.34; a roof at 0.5 gives 1.7,
            // raised to 2.
            const float h = std::max(2.0f, b->RoofRestPosition().y - b->position().y + 1.2f);
            dome->localBounds = {{0, h * 0.45f, 0}, {1.45f, h * 0.6f, 1.45f}};
            dome->SetEnabled(true);
        }
        Report(*b, "shield", static_cast<int>(duration));
    }
    // Sums frame times, so the shield ends on the first frame at which the total reaches the
    // duration, up to a frame late. A duration of 0 skips the loop.
    float t = 0;
    while (t < duration) {
        co_await NextFrame();
        t += Time::deltaTime();
    }
    if (ParticleEffect* p = _ParticlesOnDespawn.Get()) p->Play();
    // The dome belongs to the effect object and is switched off even when the building is gone;
    // the flag and the report need the building.
    if (MeshRenderer* dome = _ShieldRender.Get()) dome->SetEnabled(false);
    if (Building* b = target.Get()) {
        b->SetImmortal(false);
        Report(*b, "unshield", 0);
    }
    co_await FinishWhenStopped(_ParticlesOnSpawn, _ParticlesOnDespawn);
}

const Prefab& Shield::Template() {
    static const Prefab t{
        "power_shield", [](GameObject& go) {
            auto* s = go.AddComponent<Shield>();
            s->_ParticlesOnSpawn = Particles(go, "Spawn", "shield_spawn", Color(0.42f, 0.76f, 1.0f), 0.8f);
            s->_ParticlesOnDespawn =
                Particles(go, "Despawn", "shield_despawn", Color(0.42f, 0.76f, 1.0f), 0.6f);
            GameObject* dome = Child(go, "Dome");
            // These bounds hold until Effect fits them to the building's height and switches the
            // renderer on.
            MeshRenderer* r = Mesh(*dome, "sphere", {{0, 1.2f, 0}, {1.45f, 1.6f, 1.45f}},
                                   Color(0.42f, 0.76f, 1.0f, 0.32f), Color(0.1f, 0.25f, 0.5f));
            r->SetEnabled(false);
            s->_ShieldRender = r;
        }};
    return t;
}

}  // namespace lf
