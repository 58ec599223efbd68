// Environmental hazards: the countdown, the three strikes, the protection and its domes.
#include "powerups/HazardManager.h"

#include <algorithm>
#include <functional>

#include "battle/BattleClock.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "battle/Rotator.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Presentation.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/Tween.h"
#include "powerups/EffectParts.h"
#include "powerups/PowerUpEffects.h"
#include "services/AudioManager.h"
#include "services/Tuning.h"
#include "services/tuning/EnvironmentHazardConfig.h"

namespace lf {

namespace {

const EnvironmentHazardConfig& Config() {
    return RemoteConfigLoader::Get<EnvironmentHazardConfig>();
}

bool Contains(const std::vector<int>& list, int v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

using effect_parts::Child;
using effect_parts::Mesh;
using effect_parts::Particles;
using effect_parts::Playing;

// A strike on a building, told to the listeners; a heavy pulse when it is the player's.
void Hit(HazardType type, Building& b, int damage) {
    // Both facts are read before StrikeBuilding, which may change the team. A blue building that
    // the strike leaves without an owner still gives the heavy pulse and is reported as
    // neutralized; a building that was already neutral is not.
    const bool mine = b.team == BuildingTeam::BLUE;
    const bool owned = b.team != BuildingTeam::NONE;
    HazardHitReport r;
    r.type = type;
    r.buildingId = b.id;
    r.what = "damage";
    r.amount = StrikeBuilding(b, damage);
    r.neutralized = owned && b.team == BuildingTeam::NONE;
    if (mine) Haptics::Heavy();
    HazardManager::HazardHit.Invoke(r);
}

bool LevelIsOver() {
    const LevelManager* lm = LevelManager::Instance();
    // No level manager counts as a finished level, so a strike without a level does no damage.
    return !lm || lm->GameFinished();
}

const Prefab& DomeTemplate() {
    static const Prefab t{"hazard_dome", [](GameObject& go) {
                              Mesh(go, "sphere", {{0, 1.4f, 0}, {1.55f, 1.9f, 1.55f}},
                                   Color(0.55f, 1.0f, 0.7f, 0.28f), Color(0.1f, 0.35f, 0.2f));
                          }};
    return t;
}

const Prefab& TornadoTemplate() {
    static const Prefab t{
        "hazard_tornado", [](GameObject& go) {
            // A funnel of pale rings, wider towards the top, turning fast.
            GameObject* funnel = Child(go, "Funnel");
            funnel->AddComponent<Rotator>()->rotation = Vector3(0, 540, 0);
            for (int i = 0; i < 6; ++i) {
                const float r = 0.45f + 0.38f * static_cast<float>(i);
                const float y = 0.35f + 0.8f * static_cast<float>(i);
                GameObject* ring = Child(*funnel, "Ring", Vector3(0.12f * static_cast<float>(i % 2), 0, 0));
                Mesh(*ring, "sphere", {{0, y, 0}, {r, 0.32f, r}}, Color(0.82f, 0.94f, 1.0f, 0.42f),
                     Color(0.15f, 0.25f, 0.35f));
            }
            Particles(go, "Snow", "tornado", Color(0.9f, 0.97f, 1.0f), 0.8f, true, Vector3(0, 1.5f, 0))
                ->Play();
        }};
    return t;
}

}  // namespace

const char* HazardTypeName(HazardType type) {
    switch (type) {
        case HazardType::METEOR_SHOWER:
            return "METEOR_SHOWER";
        case HazardType::ICE_TORNADO:
            return "ICE_TORNADO";
        case HazardType::THUNDER_STORM:
            return "THUNDER_STORM";
        default:
            return "NONE";
    }
}

HazardType GetHazardForLevel(int level) {
    const EnvironmentHazardConfig& c = Config();
    if (!c.IsEnabled) return HazardType::NONE;
    // The order decides when a level stands in several lists: one listed for both tornado and
    // meteors gets the tornado. A level in no list has no hazard.
    if (Contains(c.IceTornadoLevels, level)) return HazardType::ICE_TORNADO;
    if (Contains(c.MeteorLevels, level)) return HazardType::METEOR_SHOWER;
    if (Contains(c.ThunderLevels, level)) return HazardType::THUNDER_STORM;
    return HazardType::NONE;
}

// ---- one meteor of the shower --------------------------------------------------------------------------

const Prefab& HazardMeteor::Template() {
    static const Prefab t{
        "hazard_meteor", [](GameObject& go) {
            auto* m = go.AddComponent<HazardMeteor>();
            ParticleEffect* fall = Particles(go, "Fall", "meteor_fall", Color(1.0f, 0.5f, 0.12f), 0.4f, true);
            // The rock is built on the fall effect's own object, so IFall moves and hides both
            // together.
            BuildMeteorRock(fall->gameObject());
            m->FallPS = fall;
            m->ImpactPS = Particles(go, "Impact", "meteor_impact", Color(1.0f, 0.42f, 0.08f), 0.9f);
            m->_impactFlash = BuildImpactFlash(go);
        }};
    return t;
}

void HazardMeteor::Launch(Building* target, const Vector3& point, float delay) {
    // The object stands at the building's position or at the missed point and stays there; IFall
    // moves only its effects, in local coordinates.
    transform().SetPosition(target ? target->position() : point);
    StartRoutine(IFall(Ref<Building>(target), delay));
}

Routine HazardMeteor::IFall(Ref<Building> target, float delay) {
    const bool aimed = static_cast<bool>(target);
    co_await Wait(delay);
    // The roof height is read after the delay, so a building whose height changed meanwhile is hit
    // at its present roof. A roof at y 3.5 over a base at y 0.5 gives an offset of (0, 3, 0).
    // Without a target EndZoneOffset keeps the value it has.
    if (Building* b = target.Get()) EndZoneOffset = Vector3(0, b->RoofRestPosition().y - b->position().y, 0);
    const Vector3 start = EndZoneOffset + StartZoneOffset;
    ParticleEffect* fall = FallPS.Get();
    if (fall) {
        fall->transform().SetLocalPosition(start);
        fall->gameObject().SetActive(true);
        fall->Play();
    }
    float p = 0;
    // p is the share of the path covered. Clamping it to 1 makes mix return EndZoneOffset exactly,
    // which the exact comparison needs to end the loop. A FallingSpeed of 2 would take half a
    // second.
    while (fall && fall->transform().localPosition() != EndZoneOffset) {
        fall->transform().SetLocalPosition(glm::mix(start, EndZoneOffset, std::clamp(p, 0.0f, 1.0f)));
        p += Time::deltaTime() * FallingSpeed;
        co_await NextFrame();
        fall = FallPS.Get();
    }
    if (fall) {
        fall->Stop();
        fall->gameObject().SetActive(false);
    }
    if (ParticleEffect* impact = ImpactPS.Get()) {
        impact->transform().SetLocalPosition(EndZoneOffset);
        impact->Play();
    }
    if (MeshRenderer* flash = _impactFlash.Get()) {
        flash->transform().SetLocalPosition(EndZoneOffset);
        PlayImpactFlash(flash);
    }
    // Once the level is decided the rocks fall harmlessly.
    if (Building* b = target.Get(); b && aimed && !LevelIsOver()) Hit(HazardType::METEOR_SHOWER, *b, Damage);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayMeteor();
    while (Playing(FallPS) || Playing(ImpactPS)) co_await NextFrame();
    // The meteor removes itself, and only after both effects have stopped; EndStrike does not
    // touch meteors.
    GameObject::Destroy(&gameObject());
}

// ---- one bolt of the storm -----------------------------------------------------------------------------

const Prefab& HazardThunder::Template() {
    static const Prefab t{
        "hazard_thunder", [](GameObject& go) {
            // A dark cloud with a bolt hanging from it down to the roof 5 below.
            GameObject* cloud = Child(go, "Cloud");
            Mesh(*cloud, "sphere", {{0, 0.35f, 0}, {1.3f, 0.5f, 1.0f}}, Color(0.32f, 0.34f, 0.42f));
            Mesh(*Child(go, "Cloud2", {0.8f, 0.15f, 0.3f}), "sphere", {{0, 0.3f, 0}, {0.8f, 0.4f, 0.7f}},
                 Color(0.36f, 0.38f, 0.46f));
            GameObject* bolt = Child(go, "Bolt");
            // Centred 2.5 below the cloud with a half height of 2.5, the bolt spans 0 to -5. That
            // length matches the impact effect's offset here and the 5 units StartThunderStorm
            // adds above the roof; change all three together.
            Mesh(*bolt, "cube", {{0, -2.5f, 0}, {0.12f, 2.5f, 0.12f}}, Color(1.0f, 0.93f, 0.45f),
                 Color(1.0f, 0.85f, 0.3f));
            auto* t = go.AddComponent<HazardThunder>();
            t->ImpactPS = Particles(go, "Impact", "thunder_impact", Color(1.0f, 0.92f, 0.4f), 0.5f, false,
                                    Vector3(0, -5, 0));
        }};
    return t;
}

void HazardThunder::Awake() {
    // The authored scale has to be kept before it is zeroed: IStrike grows the cloud back to it.
    _originScale = transform().localScale();
    transform().SetLocalScale(Vector3(0));
}

void HazardThunder::Strike(Building* target) {
    StartRoutine(IStrike(Ref<Building>(target)));
}

Routine HazardThunder::IStrike(Ref<Building> target) {
    co_await Wait(static_cast<double>(Random::Range(0, 2)));
    Tween grow = DOScale(transform(), _originScale, 0.5f).SetEase(Ease::OutBack);
    // The lambda keeps its own copy of the tween handle and is asked until the tween has ended, so
    // the first hit cannot come while the cloud still grows.
    co_await WaitUntil([grow] { return !grow.IsActive(); });
    co_await Wait(static_cast<double>(Random::Range(2, 4)));
    for (int i = 0; i < NumberHit; ++i) {
        if (ParticleEffect* p = ImpactPS.Get()) p->Play();
        // Target and level are checked again at each hit, as either can change during the pauses.
        // The effect above plays regardless.
        if (Building* b = target.Get(); b && !LevelIsOver()) Hit(HazardType::THUNDER_STORM, *b, DamagePerHit);
        co_await Wait(Random::Range(0.25f, 1.5f));
    }
    co_await Wait(2.0);
    Tween shrink = DOScale(transform(), Vector3(0), 0.5f).SetEase(Ease::OutCubic);
    co_await WaitUntil([shrink] { return !shrink.IsActive(); });
    // Set last: UpdateThunderStorm waits for this flag before EndStrike destroys the bolts, so
    // setting it earlier could cut the shrink short.
    IsFinished = true;
}

// ---- the manager ---------------------------------------------------------------------------------------

HazardManager::HazardManager() {
    _protectionDome = DomeTemplate();
    _tornadoTemplate = TornadoTemplate();
    _meteorTemplate = HazardMeteor::Template();
    _thunderTemplate = HazardThunder::Template();
}

void HazardManager::ResetListeners() {
    // HazardHit and ProtectionBought are raised without an instance, so their listeners can
    // outlast a manager until they are cleared here.
    HazardWarning.Clear();
    HazardStrike.Clear();
    HazardHit.Clear();
    ProtectionBought.Clear();
}

void HazardManager::Init() {
    if (Config().IsEnabled) Select();
    _levelHazard = _currentHazardType;
    // Decided once, and it gates Update. A test of _currentHazardType could not replace it,
    // because that goes back to NONE after each strike.
    _hasHazardOnCurrentLevel = _currentHazardType != HazardType::NONE;
}

void HazardManager::Select() {
    _timeBeforeNextHazard = Config().SecondsBetweenHazards;
    const int number = _level ? _level->LevelNumber : 1;
    _currentHazardType = GetHazardForLevel(number);
    _warned = false;
}

bool HazardManager::LevelOver() const {
    const LevelManager* lm = _level.Get();
    return !lm || lm->GameFinished();
}

std::vector<Building*> HazardManager::Buildings() const {
    std::vector<Building*> out;
    if (const LevelManager* lm = _level.Get())
        for (const Ref<Building>& ref : lm->buildings())
            if (Building* b = ref.Get()) out.push_back(b);
    return out;
}

// One cycle: NONE leads to Select, a positive timer counts down, and a timer at 0 means the strike
// is running. EndStrike then sets the type to NONE and the cycle starts again. The meteor shower
// has no branch at the end because IEndMeteorShower finishes it.
void HazardManager::Update() {
    if (!_hasHazardOnCurrentLevel) return;
    // The game speed is multiplied in, so a frame of 0.02 s at speed 2 counts as 0.04 s.
    const float dt = Time::deltaTime() * BattleClock::GameSpeed();
    UpdateDomes();
    if (_currentHazardType == HazardType::NONE) {
        // The strike just ended: the level gets the same hazard back, unless the level is decided.
        if (LevelOver()) return;
        Select();
        if (_currentHazardType == HazardType::NONE) return;
    }
    if (_timeBeforeNextHazard > 0) {
        if (LevelOver()) return;  // no new strike once the level is won or lost
        _timeBeforeNextHazard -= dt;
        // Raised once per countdown. With UIWarningSeconds at 5, the step from 5.01 to 4.99 raises
        // it with 4.99. A step that jumps straight to 0 or below gives no warning, only the
        // strike.
        if (!_warned && _timeBeforeNextHazard > 0 && _timeBeforeNextHazard <= Config().UIWarningSeconds) {
            _warned = true;
            HazardWarning.Invoke(_currentHazardType, _timeBeforeNextHazard);
        }
        if (_timeBeforeNextHazard <= 0) {
            // An exact 0 marks the strike as running; the per-frame strike work begins with the
            // next Update.
            _timeBeforeNextHazard = 0;
            StartStrike();
        }
        return;
    }
    if (_currentHazardType == HazardType::THUNDER_STORM) {
        UpdateThunderStorm();
    } else if (_currentHazardType == HazardType::ICE_TORNADO) {
        UpdateTornado(dt);
        UpdateThaw(dt);
    }
}

void HazardManager::StartStrike() {
    HazardStrike.Invoke(_currentHazardType);
    switch (_currentHazardType) {
        case HazardType::METEOR_SHOWER:
            StartMeteorShower();
            break;
        case HazardType::ICE_TORNADO:
            StartTornado();
            break;
        case HazardType::THUNDER_STORM:
            StartThunderStorm();
            break;
        default:
            break;
    }
}

void HazardManager::EndStrike() {
    if (GameObject* t = _tornado.Get()) GameObject::Destroy(t);
    _tornado.Reset();
    for (auto& bolt : _thundersList)
        if (HazardThunder* t = bolt.Get()) GameObject::Destroy(&t->gameObject());
    _thundersList.clear();
    // The timer is not refilled here; a later Update sees NONE and Select does it.
    _currentHazardType = HazardType::NONE;
}

// ---- meteor shower -------------------------------------------------------------------------------------

void HazardManager::StartMeteorShower() {
    const std::vector<Building*> buildings = Buildings();
    if (!_nearMissesBuilt && _meteorMissedPositions.empty()) {
        // Points near the buildings (a point near two of them counts twice), built once (unless the
        // level brought its own).
        _nearMissesBuilt = true;
        // At most 69 tries, ending once 20 entries are stored. The limit is checked between tries,
        // so 19 entries and a point near three buildings make 22.
        for (int i = 0; i < 69 && _meteorMissedPositions.size() <= 19; ++i) {
            const float x = Random::Range(_meteorAppearXMin, _meteorAppearXMax);
            const float z = Random::Range(_meteorAppearZMin, _meteorAppearZMax);
            const Vector3 point(x, 0, z);
            for (const Building* b : buildings) {
                Vector3 d = b->position() - point;
                d.y = 0;
                // 16 is 4 squared: within 4 units on the ground, height ignored.
                if (glm::dot(d, d) <= 16.0f) _meteorMissedPositions.push_back(point);
            }
        }
    }
    // The launch window in seconds: 3 at normal speed, 1.5 at speed 2. The max keeps speeds below
    // 1 from stretching it and rules out a division by zero.
    const float length = 3.0f / std::max(1.0f, BattleClock::GameSpeed());
    for (Building* b : buildings) {
        if (Random::Value() >= 0.4f) continue;
        const float delay = 1.0f + Random::Value() * length;
        if (GameObject* go = Instantiate(_meteorTemplate))
            if (auto* m = go->GetComponent<HazardMeteor>()) m->Launch(b, b->position(), delay);
    }
    const int count = static_cast<int>(_meteorMissedPositions.size());
    const int misses = count == 0 ? 0 : Random::Range(20, 30);
    for (int i = 0; i < misses; ++i) {
        // Any point but the last one stored; with a single point, that one (there is no other).
        const int index = count == 1 ? 0 : Random::Range(0, count - 1);
        const float delay = 1.0f + Random::Value() * length;
        if (GameObject* go = Instantiate(_meteorTemplate))
            if (auto* m = go->GetComponent<HazardMeteor>())
                m->Launch(nullptr, _meteorMissedPositions[static_cast<size_t>(index)], delay);
    }
    // The last rock starts at most 1 + length seconds in, so the strike ends a second or more
    // after that: at normal speed launches stop by 4 s and the strike ends at 5 s.
    StartRoutine(IEndMeteorShower(length + 2.0f));
}

Routine HazardManager::IEndMeteorShower(float after) {
    co_await Wait(after);
    EndStrike();
}

// ---- ice tornado ---------------------------------------------------------------------------------------

void HazardManager::StartTornado() {
    // Start and end Z are drawn separately, so the path may slant; leftToRight only swaps which X
    // border the tornado enters by and which it leaves by.
    const float startZ = Random::Range(_tornadoAppearZMin, _tornadoAppearZMax);
    const float endZ = Random::Range(_tornadoAppearZMin, _tornadoAppearZMax);
    const bool leftToRight = Random::Value() >= 0.5f;
    _tornadoStartPosition = Vector3(leftToRight ? _tornadoAppearXMin : _tornadoAppearXMax, 0, startZ);
    _tornadoEndPosition = Vector3(leftToRight ? _tornadoAppearXMax : _tornadoAppearXMin, 0, endZ);
    _tornadoFreezeNextUpdate = 0;
    GameObject* go = Instantiate(_tornadoTemplate, _tornadoStartPosition, Quaternion(1, 0, 0, 0));
    _tornado = go;
}

void HazardManager::UpdateTornado(float dt) {
    GameObject* tornado = _tornado.Get();
    if (!tornado) return;
    const float step = _tornadoSpeed * dt;
    Transform& t = tornado->transform();
    const Vector3 toEnd = _tornadoEndPosition - t.position();
    // Squared lengths save a root. Arrival is caught before the step, which prevents overshooting
    // the end and keeps normalize from getting a zero vector.
    if (glm::dot(toEnd, toEnd) <= step * step) {
        t.SetPosition(_tornadoEndPosition);
        GameObject::Destroy(tornado);
        _tornado.Reset();
        // With buildings still frozen the strike goes on without the tornado, and UpdateThaw ends
        // it after the last thaw.
        if (_tornadoFrozenBuildingTimeLeft.empty()) EndStrike();
        return;
    }
    t.SetPosition(t.position() + glm::normalize(toEnd) * step);
    _tornadoFreezeNextUpdate -= dt;
    if (_tornadoFreezeNextUpdate > 0 || LevelOver()) return;  // it freezes nothing once the level is decided
    // Buildings are searched about five times per game second rather than each frame; the movement
    // above still runs every frame.
    _tornadoFreezeNextUpdate = 0.2f;
    const float r2 = TornadoFreezeRadius * TornadoFreezeRadius;
    for (Building* b : Buildings()) {
        if (IsProtected && b->team == BuildingTeam::BLUE) continue;
        Vector3 d = b->position() - t.position();
        d.y = 0;
        if (glm::dot(d, d) > r2) continue;
        // A building already in the list is refrozen with its full time and no second report: with
        // TornadoFreezeDuration at 5 and 2 s left, it goes back to 5.
        auto it = std::find_if(_tornadoFrozenBuildingTimeLeft.begin(), _tornadoFrozenBuildingTimeLeft.end(),
                               [b](const auto& e) { return e.first.Get() == b; });
        b->SetFreeze(true, Building::FreezeOrigin::ICE_TORNADO);
        if (it != _tornadoFrozenBuildingTimeLeft.end()) {
            it->second = TornadoFreezeDuration;
            continue;
        }
        _tornadoFrozenBuildingTimeLeft.emplace_back(b, TornadoFreezeDuration);
        HazardHitReport r;
        r.type = HazardType::ICE_TORNADO;
        r.buildingId = b->id;
        r.what = "freeze";
        HazardHit.Invoke(r);
    }
}

void HazardManager::UpdateThaw(float dt) {
    if (_tornadoFrozenBuildingTimeLeft.empty()) return;
    bool thawed = false;
    for (auto& [b, left] : _tornadoFrozenBuildingTimeLeft) {
        left -= dt;
        if (left > 0) continue;
        if (Building* building = b.Get()) building->SetFreeze(false, Building::FreezeOrigin::ICE_TORNADO);
        thawed = true;
    }
    // Removed after the loop, because erasing inside it would invalidate the iteration. Entries
    // whose building no longer exists go too.
    std::erase_if(_tornadoFrozenBuildingTimeLeft, [](const auto& e) { return e.second <= 0 || !e.first; });
    if (thawed && !_tornado && _tornadoFrozenBuildingTimeLeft.empty()) EndStrike();
}

// ---- thunder storm -------------------------------------------------------------------------------------

void HazardManager::StartThunderStorm() {
    const std::vector<Building*> buildings = Buildings();
    auto spared = [this](const Building* b) { return IsProtected && b->team == BuildingTeam::BLUE; };
    std::vector<int> scores;
    for (const Building* b : buildings)
        if (!spared(b)) scores.push_back(b->Score());
    std::sort(scores.begin(), scores.end(), std::greater<>());
    // Cut only when longer: resizing a shorter list would pad it with zeros, and buildings with a
    // score of 0 would then match.
    if (static_cast<int>(scores.size()) > NumberThunders) scores.resize(static_cast<size_t>(NumberThunders));
    std::vector<Building*> targets;
    for (Building* b : buildings) {
        if (static_cast<int>(targets.size()) >= NumberThunders) break;
        if (spared(b)) continue;
        // The match is by score, not by building. With NumberThunders at 2 and scores 5, 9, 2, 7
        // the list holds 9 and 7, so the second and fourth are struck. On ties more buildings can
        // match than there are bolts, hence the limit above.
        if (std::find(scores.begin(), scores.end(), b->Score()) != scores.end()) targets.push_back(b);
    }
    for (Building* b : targets) {
        const Vector3 at = b->RoofRestPosition() + Vector3(0, 5, 0);
        GameObject* go = Instantiate(_thunderTemplate, at, Quaternion(1, 0, 0, 0));
        HazardThunder* bolt = go ? go->GetComponent<HazardThunder>() : nullptr;
        if (!bolt) continue;
        _thundersList.push_back(bolt);
        bolt->Strike(b);
    }
}

void HazardManager::UpdateThunderStorm() {
    // A bolt that no longer exists counts as finished, and with no bolts at all the strike ends on
    // the first check.
    for (const auto& bolt : _thundersList)
        if (const HazardThunder* t = bolt.Get(); t && !t->IsFinished) return;
    EndStrike();
}

// ---- protection ----------------------------------------------------------------------------------------

bool HazardManager::CanOfferProtection() const {
    if (IsProtected) return false;
    return (Config().UseFS && Tamber::IsInterstitialAvailable()) || Tamber::IsRewardedVideoAvailable();
}

void HazardManager::OnProtectionClicked() {
    if (IsProtected || _protectionPending) return;
    // The advert may finish after this manager is gone, so the callback holds a Ref and looks the
    // manager up again. Testing IsProtected there too keeps ProtectionBought from being raised
    // twice by two adverts.
    Ref<HazardManager> self = this;
    auto protect = [self] {
        if (HazardManager* m = self.Get(); m && !m->IsProtected) {
            m->IsProtected = true;
            ProtectionBought.Invoke();
        }
    };
    if (Config().UseFS) {
        Tamber::ShowInterstitial(protect, true, "hazard_protection");
        return;
    }
    Tamber::ShowRewardedVideo(
        [protect](bool completed) {
            if (completed) protect();
        },
        "hazard_protection");
}

void HazardManager::UpdateDomes() {
    if (!IsProtected) return;
    // Domes are made once, for all buildings and not just the player's, each as a child of its
    // building. One captured later then needs only its dome switched on.
    if (Shields.empty())
        for (Building* b : Buildings())
            if (GameObject* dome = Instantiate(_protectionDome, &b->transform()))
                Shields.emplace_back(b, dome);
    for (auto& [b, dome] : Shields)
        if (GameObject* d = dome.Get()) {
            const Building* building = b.Get();
            const bool show = building && building->team == BuildingTeam::BLUE;
            if (d->activeSelf() != show) d->SetActive(show);
        }
}

}  // namespace lf
