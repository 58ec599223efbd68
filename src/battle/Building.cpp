/*
 * Runs one building of the battle: its score, its floors, its links to other buildings and the
 * units it sends along them. Update turns time into growth ticks, and a tick either raises the
 * score or, when links exist, starts SpawnAvatar. Units come in through OnAvatarArrived, which
 * changes the score and may bounce the unit onward or end in Capture. The score drives the label,
 * the crown and the link limit through IncreaseScore, and RefreshHeight then fits floors, roof and
 * collider to it. Links run one way, and connectedBuildings and connectionLines hold them index by
 * index.
 */
#include "battle/Building.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "battle/Avatar.h"
#include "battle/BattleClock.h"
#include "battle/BattlePrefabs.h"
#include "battle/BuildingAttachment.h"
#include "battle/BuildingConnectionLine.h"
#include "battle/BuildingMid.h"
#include "battle/BuildingUi.h"
#include "battle/Coin.h"
#include "battle/LevelManager.h"
#include "battle/LineHelper.h"
#include "battle/MaterialsManager.h"
#include "battle/SetMaterialColor.h"
#include "battle/TeamPalette.h"
#include "platform/Colliders.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ObjectPool.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "services/AudioManager.h"
#include "services/Tuning.h"
#include "services/tuning/BuildingSkinsConfig.h"
#include "services/tuning/GoldenTowerConfig.h"
#include "services/tuning/MultiplyArmyConfig.h"
#include "services/tuning/RemoteConfigSettings.h"

namespace lf {

namespace {

// Links and swipes are compared on the ground plane, so the height y is dropped and z becomes the
// second coordinate.
Vector2 Ground(const Vector3& p) {
    return {p.x, p.z};
}

// The first collider the ray meets on mask; false when it meets none.
bool CastRay(const Vector3& origin, const Vector3& dir, uint32_t mask, Collider*& hitCollider,
             Vector3& point) {
    ColliderHit hit;
    // On a miss both outputs keep the caller's values, so the result has to be tested before they
    // are used.
    if (!Physics::Raycast(origin, dir, Physics::kInfinity, mask, hit)) return false;
    hitCollider = hit.collider;
    point = hit.point;
    return true;
}

}  // namespace

// ---- properties ----------------------------------------------------------------------------------------

int Building::ScoreOf(float score) {
    // Converting a float beyond int's range (or NaN) is undefined; such a score is pinned to the range.
    constexpr float kIntLimit = 2147483520.0f;  // the largest float below 2^31
    // NaN fails both range tests below and would reach the cast, so it is answered first.
    if (std::isnan(score)) return 0;
    if (score <= -kIntLimit) return -static_cast<int>(kIntLimit);
    if (score >= kIntLimit) return static_cast<int>(kIntLimit);
    const float t = std::trunc(score);
    // Up to 0.01 above a whole number is dropped and anything more rounds up: 9.005 gives 9, 9.2
    // gives 10. For a negative score the difference is zero or less, so it rounds towards zero and
    // -0.5 gives 0.
    if (score - t <= 0.01f) return static_cast<int>(t);
    return static_cast<int>(std::ceil(score));
}

Vector3 Building::position() const {
    return transform().position();
}

void Building::SetSelectionAvailable(bool available) {
    // The flag is stored even when the template has no marker. The colour is read from the team at
    // the time of the call; SetTeam hides the marker, so the next showing picks up the new owner's
    // colour.
    selectionAvailable = available;
    if (SetMaterialColor* marker = arrowSelection.Get()) {
        marker->gameObject().SetActive(available);
        if (const MaterialsManager* mm = MaterialsManager::Instance())
            marker->SetColor(mm->GetBuildingFit(team).selectorColor);
    }
}

void Building::SetSnapAvailable(bool available) {
    snapSelectionAvailable = available;
    if (SetMaterialColor* marker = snapSelection.Get()) {
        marker->gameObject().SetActive(available);
        if (const MaterialsManager* mm = MaterialsManager::Instance()) {
            const auto& fit = mm->GetBuildingFit(team);
            if (fit.lightMat) marker->SetColor(fit.lightMat->color);
        }
    }
}

// ---- set-up and lifecycle ------------------------------------------------------------------------------

void Building::Setup(BuildingTeam newTeam, BuildingType type, int newStartingScore, int newMaxScore,
                     int newId, bool isMystery, bool isFlying) {
    team = newTeam;
    buildingType = type;
    startingScore = newStartingScore;
    maxScore = newMaxScore;
    id = newId;
    isMysteryBuilding = isMystery;
    isFlyingBuilding = isFlying;
    // Before Start the values are just stored, and Start applies them. Afterwards the score goes
    // back to startingScore without the player's start bonus, which is added in Start alone.
    if (_started) {
        // Data swapped after the creation step (the level variation shuffle): show the new owner.
        _score = static_cast<float>(startingScore);
        // The material comes first because RefreshHeight copies the roof's and first window's
        // materials onto new floors.
        UpdateMaterial();
        RefreshHeight(false);
        UpdateScoreText();
        RefreshConnections();
    }
}

// Lets Update run and clears power-up, freeze and finger. Team and score are not touched here;
// they come from Setup and Start.
void Building::Init() {
    CanUpdate = true;
    SetPowerUp(false);
    UnFreeze();
    ShowTapFinger(false);
}

// Registers the building, then builds its look from the data Setup stored. Materials are set
// before the first RefreshHeight, which copies them to the floors. Mystery, wings and golden
// handling come last because they hide or override parts that the general steps have set.
void Building::Start() {
    connectedBuildings.reserve(static_cast<size_t>(std::max(1, maxConnectionCount)));
    connectionLines.reserve(static_cast<size_t>(std::max(1, maxConnectionCount)));
    if (LevelManager* lm = LevelManager::Instance()) lm->AddBuilding(this);
    UpdateMaterial();
    _score = static_cast<float>(startingScore);
    // The bonus goes to buildings that are BLUE at this point, so a golden tower set up with
    // another team and turned BLUE further down gets none. The maxScore cap is not applied here;
    // the next IncreaseScore does that.
    if (team == BuildingTeam::BLUE)
        if (const LevelManager* lm = LevelManager::Instance())
            _score += static_cast<float>(lm->context.playerStartBonus);
    _started = true;
    RefreshHeight(false);
    UpdateScoreText();
    RefreshConnections();
    if (GameObject* c = crown.Get()) c->SetActive(false);

    const auto& settings = RemoteConfigLoader::Get<RemoteConfigSettings>();
    if (settings.coinsOnLevels) {
        // Coins sit on buildings that start without an owner; Capture later has GiveUpCoin settle
        // them.
        hasCoinToGive = team == BuildingTeam::NONE;
    } else if (!settings.crownCollection) {
        // Just the renderer is switched off. The crown object still comes on at full score, so
        // HasCrownToCollect works as usual.
        if (GameObject* c = crown.Get())
            if (auto* r = c->GetComponentInChildren<Renderer>(true)) r->SetEnabled(false);
    }
    if (Coin* c = coin.Get()) c->gameObject().SetActive(hasCoinToGive);

    if (isMysteryBuilding) {
        if (mysteryAttachmentPrefab)
            mysteryEffect =
                dynamic_cast<BuildingAttachmentMystery*>(AddBuildingAttachment(mysteryAttachmentPrefab));
        ShowConnectionsUi(false);
        if (MeshRenderer* roof = top.Get()) roof->SetEnabled(false);
    }
    if (isFlyingBuilding && wingsAttachmentPrefab)
        wings = dynamic_cast<BuildingAttachmentWings*>(AddBuildingAttachment(wingsAttachmentPrefab));
    if (SpriteRenderer* s = _reactionEmojiSprite.Get()) s->SetEnabled(false);

    // The tower joins the player's side whatever team Setup gave it. Its limit of one link also
    // holds later, because RefreshConnections treats golden towers separately.
    if (IsGolden()) {
        if (TextLabel* t = _goldenTowerTimerText.Get()) t->SetEnabled(false);
        if (BuildingUi* label = ui.Get())
            if (TextLabel* counter = label->counter.Get()) counter->SetEnabled(false);
        SetSelectionAvailable(false);
        SetSnapAvailable(false);
        maxConnectionCount = 1;
        SetTeam(BuildingTeam::BLUE);
    }
    if (RemoteConfigLoader::Get<BuildingSkinsConfig>().IsEnabled)
        if (BuildingUi* label = ui.Get()) label->UpdateConnectionVisual(buildingType);
}

void Building::Update() {
    // A stopped or frozen building keeps its partial growth and goes on from the same fraction
    // afterwards.
    if (!CanUpdate || Frozen()) return;
    LevelManager* lm = LevelManager::Instance();
    const bool boost = lm && lm->IsGoldenTowerBoostActive();
    if (team != BuildingTeam::NONE) {
        float dt = Time::deltaTime();
        // The lower bound of 1 keeps a configured rate below 1 from turning the boost into a
        // slowdown.
        if (boost && team == BuildingTeam::BLUE)
            dt *= std::max(1.0f, RemoteConfigLoader::Get<GoldenTowerConfig>().BoostSpawnRate);
        scoreGrowth += dt * GetGrowthTickRate();
        // At most one tick per frame, with the remainder carried on: 1.3 gives a tick and leaves
        // 0.3, so frame length does not eat into growth.
        if (scoreGrowth > 1) {
            scoreGrowth -= 1;
            GrowthTick();
        }
    }
    // Truncating and adding 1 makes the countdown end on 1 and not on 0: 4.3 seconds left shows
    // 5s, 0.2 shows 1s.
    if (IsGolden() && boost)
        if (TextLabel* t = _goldenTowerTimerText.Get())
            t->text = std::to_string(static_cast<int>(lm->GoldenTowerBoostTimeLeft()) + 1) + "s";
}

// Ends the tweens that target this object, which would otherwise go on animating something
// destroyed.
void Building::OnDestroy() {
    TweenFacility::KillAll(&gameObject());
}

// Growth in ticks per second. Each link adds 0.5 and each score point 0.01, so 2 links and a score
// of 20 add 1.2 to growthRate before the power-up factor (1 or 2) and the game speed are applied.
// The call also stores both extras in their fields.
float Building::GetGrowthTickRate() {
    if (team == BuildingTeam::NONE) return 0;
    extraGrowthByConnections = static_cast<float>(ConnectionCount()) * 0.5f;
    extraGrowthByHeight = static_cast<float>(Score()) * 0.1f * 0.1f;
    return powerUpMultiplier * (growthRate + extraGrowthByConnections + extraGrowthByHeight) *
           BattleClock::GameSpeed();
}

// A linked building spends its tick on sending units and does not grow itself; without links the
// tick is worth one point.
void Building::GrowthTick() {
    if (ConnectionCount() > 0) {
        StartRoutine(SpawnAvatar());
        return;
    }
    IncreaseScore(1);
    RefreshHeight(false);
}

// ---- score, team, floors -------------------------------------------------------------------------------

void Building::IncreaseScore(float amount) {
    // Capped above but not below: OnAvatarArrived relies on a negative result to see that the
    // building has fallen. Floors are not touched, so callers that want them to follow call
    // RefreshHeight next.
    _score = std::min(_score + amount, static_cast<float>(maxScore));
    UpdateScoreText();
    RefreshConnections();
}

// Changes the owner, hides both markers and repaints. Links, score and events are left to the
// callers, so Neutralize and Capture cut the links themselves.
void Building::SetTeam(BuildingTeam newTeam) {
    SetSnapAvailable(false);
    SetSelectionAvailable(false);
    team = newTeam;
    UpdateMaterial();
}

void Building::UpdateScoreText() {
    // A score below zero exists between the losing hit and the end of Capture and is shown as 0.
    // The crown follows the score even when there is no label.
    const int s = std::max(0, Score());
    AnimateCrown(s >= maxScore);
    BuildingUi* label = ui.Get();
    if (!label) return;
    if (isMysteryBuilding)
        label->SetText("<size=150%>?");
    else if (s >= maxScore)
        label->SetText("<size=65%>MAX");
    else
        label->SetText(std::to_string(s));
}

void Building::RefreshConnections() {
    const int s = Score();
    // A score of 9 gives 1 link, 10 gives 2 and 30 gives 3. When a loss lowers the limit, existing
    // links stay, and CanConnectToMoreBuildings refuses new ones until the count is below it.
    maxConnectionCount = IsGolden() ? 1 : s >= 30 ? 3 : s > 9 ? 2 : 1;
    if (BuildingUi* label = ui.Get()) label->UpdateConnections(maxConnectionCount, ConnectionCount());
}

float Building::TopOfFloor(const BuildingMid& m) const {
    // Every arrival asks for the top of the stack; the answer changes only when the top floor does
    // (another floor, or this one moved or scaled): worked out from the floor's bounds once per pose.
    const Transform& t = m.transform();
    TopCache& c = _topCache;
    const Transform& own = transform();
    // The keys hold the floor's local pose and the building's world pose, since a change in either
    // shifts the result. While a floor turns or is punched its pose keeps changing, and the bounds
    // are read anew.
    if (c.floor != m.Id() || c.position != t.localPosition() || c.rotation != t.localRotation() ||
        c.scale != t.localScale() || c.parentPosition != position() || c.parentRotation != own.rotation() ||
        c.parentScale != own.lossyScale()) {
        c.floor = m.Id();
        c.position = t.localPosition();
        c.rotation = t.localRotation();
        c.scale = t.localScale();
        c.parentPosition = position();
        c.parentRotation = own.rotation();
        c.parentScale = own.lossyScale();
        c.top = m.GetTopPosition().y;
    }
    return c.top;
}

float Building::StackTop() const {
    // Falls back from the top floor to the base mesh, whose origin is taken to lie at its foot,
    // and then to 1 above the building's position.
    if (!mids.empty())
        if (const BuildingMid* m = mids.back().Get()) return TopOfFloor(*m);
    if (const MeshRenderer* base = bottom.Get())
        return base->transform().position().y + base->bounds().extents.y * 2.0f;
    return position().y + 1.0f;
}

// Fits floors, roof and collider to the current score. Floors are added and removed at the top,
// stackTop follows them, and the roof is then sent there. With nothing changed no roof tween
// starts, but OnResized is still raised.
void Building::RefreshHeight(bool attacked) {
    // Floors whose objects went away (scene teardown) no longer count.
    std::erase_if(mids, [](const Ref<BuildingMid>& m) { return !m; });
    // Integer division: a floor counts once its kScorePerFloor points are complete, and points
    // past kMaxFloors add none.
    const int target = std::min(Score() / kScorePerFloor, kMaxFloors);
    const int n = static_cast<int>(mids.size());
    Vector3 stackTop = position();
    stackTop.y = StackTop();
    bool added = false;

    if (midPrefab && n < target) {
        const MeshRenderer* roof = top.Get();
        // New floors take their look from the roof and the first window, so the team's materials
        // must be in place before this runs.
        const MaterialPtr wallMat = roof ? roof->sharedMaterial : nullptr;
        const MaterialPtr windowMat =
            !windows.empty() && windows.front() ? windows.front()->sharedMaterial : nullptr;
        for (int i = n; i < target; ++i) {
            GameObject* go = ObjectPool::Spawn(midPrefab, stackTop, Quaternion(1, 0, 0, 0), &transform());
            if (!go) break;
            BuildingMid* mid = go->GetComponent<BuildingMid>();
            if (!mid) {
                Log::Error("Building: the floor template has no BuildingMid");
                ObjectPool::Despawn(go);
                break;
            }
            mid->SetMaterial(wallMat, windowMat);
            Transform& t = go->transform();
            t.SetPosition(stackTop);
            // One full turn back to rest (a rotation of 360 degrees reads back as 0, so the turn is
            // played from 0 to -360, which ends at the same rest pose).
            t.SetLocalRotation(Quaternion(1, 0, 0, 0));
            DOLocalRotate(t, {0, -360, 0}, 0.2f, RotateMode::FastBeyond360);
            mids.push_back(mid);
            // Each floor is measured after it is placed, so the next one stands on its actual top
            // and no fixed floor height is assumed.
            stackTop.y = mid->GetTopPosition().y;
            added = true;
        }
    }
    // With 5 floors and a target of 3, 4 > 3 holds and keep is 4, so one floor goes. With 4
    // floors, 3 > 3 fails and nothing is removed. A building that drops to a target of 0 therefore
    // keeps one floor.
    if (midPrefab && n - 1 > target) {
        // One floor more than growth would build stays, so a building that keeps losing and regaining
        // a point does not flicker a floor on and off.
        const int keep = std::max(0, target + 1);
        // From the top down, so the indices still to be visited stay valid after each erase.
        for (int i = static_cast<int>(mids.size()) - 1; i >= keep; --i) {
            if (BuildingMid* m = mids[static_cast<size_t>(i)].Get()) m->Kill(attacked);
            mids.erase(mids.begin() + i);
        }
        stackTop.y = StackTop();
    }

    if (MeshRenderer* roof = top.Get()) {
        Transform& rt = roof->transform();
        // KillAll stops the roof's tweens and also tells whether there were any. A stopped tween
        // leaves the roof between two places, so a new move is needed even when no floor was
        // added.
        const bool moving = TweenFacility::KillAll(rt) > 0;
        const bool inPlace = glm::length(rt.position() - stackTop) < 1e-4f && rt.localScale() == Vector3(1);
        if (added || moving || !inPlace) {
            // The roof jumps to 1.1 when a floor is added and shrinks back to 1 during the same
            // 0.2 seconds as its move.
            rt.SetLocalScale(Vector3(added ? 1.1f : 1.0f));
            DOMove(rt, stackTop, 0.2f);
            DOScale(rt, 1.0f, 0.2f);
        }
    }
    RefreshBoxCollider();
    PlaceReactionSprite();
    OnResized.Invoke(this);
}

void Building::RefreshBoxCollider() {
    BoxCollider* box = boxCol.Get();
    if (!box) return;
    // The top's world y is used directly as the box height, which fits a building standing at y 0
    // with scale 1. A base of 1 and three floors of 0.6 give a box 2.8 high, centred at 1.4.
    float h = position().y + 1.0f;
    if (!mids.empty())
        if (const BuildingMid* m = mids.back().Get()) h = TopOfFloor(*m);
    if (_allowExtraColliderHeight) h += kExtraColliderHeight;
    box->size.y = h;
    box->center = Vector3(0, h * 0.5f, 0);
    box->Refresh();  // building colliders are static: the world learns the new height now
}

void Building::PlaceReactionSprite() {
    SpriteRenderer* s = _reactionEmojiSprite.Get();
    // While ShowReaction's tween moves the sprite it is left alone, or the two would set its
    // position against each other.
    if (!s || !_reactionStarted || _emojiReactionTweener.IsPlaying()) return;
    if (const MeshRenderer* roof = top.Get())
        s->transform().SetLocalPosition(roof->transform().localPosition() + s->transform().up() * 2.0f);
}

void Building::PlayAllFallBricks() {
    for (auto& m : mids)
        if (BuildingMid* mid = m.Get()) mid->PlayBricks();
}

void Building::TopUp() {
    // The amount is large enough to reach the cap from the current score, and IncreaseScore cuts
    // the sum to maxScore.
    IncreaseScore(static_cast<float>(2147483646 - Score()));
    RefreshHeight(false);
}

void Building::GrowStartSize(int increment) {
    // Raises the score, label and link limit; the floors follow at the next RefreshHeight, which
    // is not called here.
    IncreaseScore(static_cast<float>(increment));
    if (ParticleEffect* p = startSizeParticle.Get()) p->Emit(1);
}

void Building::SetPowerUp(bool powerUp) {
    if (powerUp) {
        if (ParticleEffect* p = conqueredParticle.Get()) p->Play();
        if (ParticleEffect* p = powerUpParticle.Get()) p->Play();
        // GetGrowthTickRate multiplies by this, so a power-up doubles growth and, on a linked
        // building, the pace of sending units.
        powerUpMultiplier = 2;
    } else {
        if (ParticleEffect* p = powerUpParticle.Get()) p->Stop();
        powerUpMultiplier = 1;
    }
    if (GameObject* c = powerUpContainer.Get()) c->SetActive(powerUp);
}

// Origins are kept as a set: repeated freezes from one origin are lifted by a single call with
// false, while another origin stays in force. Lifting an origin also drops its holds, so a later
// ReleaseFreezeHold with such an id returns false and changes nothing. The links cut by a freeze
// are this building's own; those coming from other buildings remain, and thawing does not restore
// the cut ones.
void Building::SetFreeze(bool freeze, FreezeOrigin origin) {
    if (freeze) {
        _freezeOrigins.insert(origin);
    } else {
        _freezeOrigins.erase(origin);
        std::erase_if(_freezeHolds, [origin](const auto& hold) { return hold.second == origin; });
    }
    const bool frozen = Frozen();
    if (frozen && !iceEffect && iceAttachmentPrefab) {
        BuildingAttachment* made = AddBuildingAttachment(iceAttachmentPrefab);
        iceEffect = dynamic_cast<BuildingAttachmentIce*>(made);
        if (made && !iceEffect) {
            // Not an ice template: drop it rather than stack a new object on every freeze.
            Log::Errorf("Building {}: the ice template '{}' has no BuildingAttachmentIce", id,
                        iceAttachmentPrefab.name);
            GameObject::Destroy(&made->gameObject());
            iceAttachmentPrefab = Prefab{};
        }
    }
    if (BuildingAttachmentIce* ice = iceEffect.Get()) {
        ice->gameObject().SetActive(frozen);
        if (frozen)
            ice->PlayParticle();
        else
            ice->StopParticle();
    }
    // A frozen building holds no links, whether or not its ice effect could be shown.
    if (frozen) DisconnectAll();
}

void Building::UnFreeze() {
    SetFreeze(false, FreezeOrigin::POWER_UP);
    SetFreeze(false, FreezeOrigin::ICE_TORNADO);
}

int Building::AddFreezeHold(FreezeOrigin origin) {
    // Each hold gets a new number from the counter, so releasing an old id a second time cannot
    // lift a hold taken later.
    const int holdId = ++_nextFreezeHold;
    _freezeHolds[holdId] = origin;
    SetFreeze(true, origin);
    return holdId;
}

bool Building::ReleaseFreezeHold(int holdId) {
    auto it = _freezeHolds.find(holdId);
    if (it == _freezeHolds.end()) return false;
    const FreezeOrigin origin = it->second;
    _freezeHolds.erase(it);
    // With holds 1 and 2 of the same origin, releasing 1 returns true and leaves the building
    // frozen; releasing 2 reaches SetFreeze below. That last release also lifts a plain
    // SetFreeze(true) made under the same origin.
    for (const auto& [id, o] : _freezeHolds)
        if (o == origin) return true;  // a later hold of the same origin keeps the building frozen
    SetFreeze(false, origin);
    return true;
}

void Building::Neutralize() {
    if (team == BuildingTeam::NONE) return;
    const BuildingTeam oldTeam = team;
    // The team goes first, so whoever hears of the cut links or of OnNeutralized already sees a
    // building without an owner. The old team has to be saved before this and is passed to the
    // event.
    SetTeam(BuildingTeam::NONE);
    DisconnectAll();
    OnNeutralized.Invoke(this, oldTeam);
}

void Building::ShowTapFinger(bool show) {
    if (BuildingUi* label = ui.Get())
        if (GameObject* f = label->tapFinger.Get()) f->SetActive(show);
}

void Building::ShowConnectionsUi(bool show) {
    if (BuildingUi* label = ui.Get())
        if (GameObject* c = label->connectionsContainer.Get()) c->SetActive(show);
}

Vector3 Building::GetTopPosition() const {
    // This is where the roof is right now, which during RefreshHeight's 0.2 second move is not yet
    // its final place. RoofRestPosition gives the final place.
    if (const MeshRenderer* roof = top.Get()) return roof->transform().position();
    Vector3 p = position();
    p.y = StackTop();
    return p;
}

Vector3 Building::RoofRestPosition() const {
    Vector3 p = position();
    p.y = StackTop();
    return p;
}

Vector3 Building::GetTopPositionCalculated() const {
    // Measured from the top floor's origin, so neither the roof's move nor the floor's turn
    // disturbs the value.
    if (!mids.empty())
        if (const BuildingMid* m = mids.back().Get())
            return m->transform().position() + Vector3(0, kTopOffsetAboveFloors, 0);
    return GetTopPosition();
}

BuildingAttachment* Building::AddBuildingAttachment(const Prefab& attachmentTemplate) {
    if (!attachmentTemplate) return nullptr;
    GameObject* go = Instantiate(attachmentTemplate, &transform());
    if (!go) return nullptr;
    auto* attachment = go->GetComponent<BuildingAttachment>();
    // A template without an attachment component gets a plain BuildingAttachment, so AttachTo can
    // still run. Callers that need a special kind test the result with dynamic_cast.
    if (!attachment) attachment = go->AddComponent<BuildingAttachment>();
    attachment->AttachTo(this);
    return attachment;
}

void Building::UpdateMaterial() {
    const MaterialsManager* mm = MaterialsManager::Instance();
    if (!mm) return;
    const auto& fit = mm->GetBuildingFit(team);
    if (MeshRenderer* r = top.Get()) r->SetSharedMaterial(fit.lightMat);
    if (MeshRenderer* r = bottom.Get()) r->SetSharedMaterial(fit.lightMat);
    // The particle takes the new owner's colour here, which is why Capture calls SetTeam before
    // playing it.
    if (ParticleEffect* p = conqueredParticle.Get(); p && fit.lightMat) p->color = fit.lightMat->color;
    for (auto& m : mids)
        if (BuildingMid* mid = m.Get()) mid->SetMaterial(fit.lightMat, fit.darkMat);
    for (auto& w : windows)
        if (MeshRenderer* r = w.Get()) r->SetSharedMaterial(fit.darkMat);
    if (BuildingUi* label = ui.Get(); label && fit.lightMat) label->color = fit.lightMat->color;
    if (IsGolden())
        if (MeshRenderer* g = _goldenTowerMesh.Get()) g->SetSharedMaterial(fit.lightMat);
    // Has to come after the loops above, which give the windows their dark material; this step
    // puts the golden one over it where the boost applies.
    if (RemoteConfigLoader::Get<GoldenTowerConfig>().IsEnabled) UpdateGoldenTowerMaterial();
    // The colour-blind scheme's team mark above the roof.
    if (MeshRenderer* r = top.Get())
        TeamPalette::ApplyMark(r->transform(), team, BattlePrefabs::kRoofHeight,
                               BattlePrefabs::kFootprint * 0.5f + 0.1f);
}

// Also called on its own when a tower's link starts or ends. Outside the boost, or without a
// golden window material, it puts the team's dark material back, so the same call serves to turn
// the gold off.
void Building::UpdateGoldenTowerMaterial() {
    const MaterialsManager* mm = MaterialsManager::Instance();
    if (!mm) return;
    const auto& fit = mm->GetBuildingFit(team);
    const LevelManager* lm = LevelManager::Instance();
    // The golden windows belong to the player's buildings: the boost only ever speeds up BLUE.
    const bool golden =
        lm && lm->IsGoldenTowerBoostActive() && team == BuildingTeam::BLUE && mm->goldenTowerWindow;
    const MaterialPtr& windowMat = golden ? mm->goldenTowerWindow : fit.darkMat;
    for (auto& m : mids)
        if (BuildingMid* mid = m.Get()) mid->SetMaterial(fit.lightMat, windowMat);
    for (auto& w : windows)
        if (MeshRenderer* r = w.Get()) r->SetSharedMaterial(windowMat);
}

// ---- crown, coin, reactions ----------------------------------------------------------------------------

void Building::AnimateCrown(bool show) {
    // Once CollectCrown has begun, score changes leave the crown alone, or they would disturb its
    // closing sequence.
    if (_collectinCrown) return;
    GameObject* c = crown.Get();
    if (!c) return;
    const float target = show ? 1.0f : 0.0f;
    // Nothing to animate when the crown already rests in that state (scores change many times a second).
    if (!_crownTween.IsActive() && c->activeSelf() == show && c->transform().localScale() == Vector3(target))
        return;
    // Switched on before growing so that the growth is visible; when hiding, the callback switches
    // it off after the shrinking has ended.
    if (show) c->SetActive(true);
    _crownTween.Kill();
    // The callback keeps a Ref and not the raw pointer, since the crown may be destroyed before
    // the half second is over.
    Ref<GameObject> crownRef = c;
    _crownTween = DOScale(c->transform(), target, 0.5f).SetEase(Ease::InSine).OnComplete([crownRef, show] {
        if (GameObject* g = crownRef.Get()) g->SetActive(show);
    });
}

bool Building::HasCrownToCollect() const {
    const GameObject* c = crown.Get();
    return c && c->activeSelf() && !_collectinCrown;
}

void Building::CollectCrown() {
    GameObject* c = crown.Get();
    if (!c) return;
    // Set before the tweens start: it stops AnimateCrown and makes HasCrownToCollect false. This
    // method does not test the flag itself, so callers ask HasCrownToCollect first.
    _collectinCrown = true;
    _crownTween.Kill();
    if (BoxCollider* box = boxCol.Get()) box->SetEnabled(false);
    Transform& t = c->transform();
    Ref<GameObject> crownRef = c;
    // The crown rises for 0.5 seconds, waits 0.5 and shrinks for 0.2, so it is switched off after
    // 1.2 seconds.
    auto seq = TweenFacility::Sequence();
    seq.Append(DOMoveY(t, t.position().y + 2.0f, 0.5f))
        .AppendInterval(0.5f)
        .Append(DOScale(t, 0.0f, 0.2f))
        .AppendCallback([crownRef] {
            if (GameObject* g = crownRef.Get()) g->SetActive(false);
        });
    seq.SetLink(c);
}

// Sends a punch up the stack, each part starting 0.05 seconds after the one below. With three
// floors they start at 0.05, 0.10 and 0.15 and the roof at 0.20. The returned value is the roof's
// start delay, so its punch ends 0.3 seconds later still.
float Building::JumpAndSpinAnimation() {
    const Vector3 punch(0.2f, 0.2f, 0.2f);
    auto punchAt = [&](Transform& t, float delay) { DOPunchScale(t, punch, 0.3f, 10).SetDelay(delay); };
    if (MeshRenderer* base = bottom.Get()) punchAt(base->transform(), 0);
    float delay = 0;
    for (const Ref<BuildingMid>& ref : mids)
        if (BuildingMid* mid = ref.Get()) punchAt(mid->transform(), delay += 0.05f);
    delay += 0.05f;
    if (MeshRenderer* roof = top.Get()) punchAt(roof->transform(), delay);
    return delay;
}

void Building::DoCoinShowerEffect() {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayCoin();
    if (ParticleEffect* p = coinShowerParticle.Get()) p->Play();
}

void Building::ShowReaction(const std::string& sprite) {
    SpriteRenderer* s = _reactionEmojiSprite.Get();
    if (!s || _reactionStarted) return;  // one reaction per building
    _reactionStarted = true;
    s->sprite = sprite;
    s->SetEnabled(true);
    Transform& t = s->transform();
    // The starting place is remembered so that the sprite returns to it, hidden, after rising by
    // 2.
    const Vector3 back = t.localPosition();
    Ref<SpriteRenderer> ref = s;
    _emojiReactionTweener =
        DOLocalMove(t, back + t.up() * 2.0f, 1.8f).SetEase(Ease::OutQuad).OnComplete([ref, back] {
            if (SpriteRenderer* r = ref.Get()) {
                r->transform().SetLocalPosition(back);
                r->SetEnabled(false);
            }
        });
}

void Building::GiveUpCoin(bool collected) {
    if (!hasCoinToGive) return;
    // Cleared before anything is paid, so a second call returns at once and the coin is given up
    // one time.
    hasCoinToGive = false;
    Coin* c = coin.Get();
    if (collected && c) {
        c->Collect();  // pays, then flies off and goes away
    } else if (collected) {
        // A template without a coin object still pays the player (the wallet hears of it).
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayCoin();
        if (LevelManager* lm = LevelManager::Instance()) lm->OnCoinCollected(nullptr);
    } else if (c) {
        c->gameObject().SetActive(false);
    }
}

void Building::LoseMystery() {
    // The flag is cleared first because UpdateScoreText at the end writes a question mark for as
    // long as it is set.
    isMysteryBuilding = false;
    if (BuildingAttachment* m = mysteryEffect.Get()) GameObject::Destroy(&m->gameObject());
    mysteryEffect.Reset();
    ShowConnectionsUi(true);
    if (MeshRenderer* roof = top.Get()) roof->SetEnabled(true);
    UpdateScoreText();
}

// ---- golden tower --------------------------------------------------------------------------------------

void Building::OnGoldenTowerLinked(Building* target) {
    // Runs from ConnectTo each time a golden tower makes a link. The target is repainted and
    // remembered in any case, but while a boost is active a further link starts neither a new
    // boost nor another ad.
    if (!target) return;
    target->UpdateGoldenTowerMaterial();
    _goldenTowerConnectedBuilding = target;
    LevelManager* lm = LevelManager::Instance();
    if (!lm || lm->IsGoldenTowerBoostActive()) return;
    lm->OnGoldenTowerActivated(_goldenTowerFXPrefab);
    // The ad is requested after the activation call, and both callbacks are empty, so its outcome
    // changes nothing here.
    if (RemoteConfigLoader::Get<GoldenTowerConfig>().UseFS)
        Tamber::ShowInterstitial([] {}, false, "golden_tower");
    else
        Tamber::ShowRewardedVideo([](bool) {}, "golden_tower");
}

void Building::ActivateGoldenTowerBoost(const Prefab& effect) {
    if (effect) {
        // A repeated activation replaces the old effect, so effects do not pile up on the
        // building.
        if (GameObject* old = _goldenTowerActiveBoostFX.Get()) GameObject::Destroy(old);
        GameObject* fx = Instantiate(effect, position(), Quaternion(1, 0, 0, 0), &transform());
        if (fx) fx->SetActive(true);
        _goldenTowerActiveBoostFX = fx;
    }
    if (IsGolden()) {
        if (TextLabel* t = _goldenTowerTimerText.Get()) t->SetEnabled(true);
        if (LevelManager* lm = LevelManager::Instance(); lm && _goldenLineFXPrefab) {
            for (auto& ref : lm->buildings()) {
                Building* b = ref.Get();
                if (!b || b->team != BuildingTeam::BLUE) continue;
                GameObject* beam = Instantiate(_goldenLineFXPrefab, &transform());
                if (!beam) continue;
                Transform& bt = beam->transform();
                // Beams start 6 above the tower and are stretched along their local z to the
                // distance. For a building 8 away on the same ground that is the root of 64 + 36,
                // a scale of 10; the tower's own beam gets 6.
                bt.SetPosition(position() + Vector3(0, 6, 0));
                // The tower's own beam points straight down into it.
                if (b != this)
                    bt.LookAt(b->position());
                else
                    bt.LookAt(position(), Vector3(0, 0, 1));
                bt.SetLocalScale({1, 1, glm::length(b->position() - bt.position())});
                _goldenTowerLineFx.push_back(beam);
            }
        }
    }
    // The repaint asks LevelManager whether the boost is active, so the manager must already
    // report it for the windows to turn golden.
    UpdateMaterial();
}

void Building::DeactivateGoldenBoost() {
    if (GameObject* fx = _goldenTowerActiveBoostFX.Get()) GameObject::Destroy(fx);
    _goldenTowerActiveBoostFX.Reset();
    if (IsGolden()) {
        if (TextLabel* t = _goldenTowerTimerText.Get()) t->SetEnabled(false);
        // The tower's link ends with the boost. DisconnectFrom then also clears
        // _goldenTowerConnectedBuilding and repaints that building.
        DisconnectAll();
        for (auto& beam : _goldenTowerLineFx)
            if (GameObject* b = beam.Get()) GameObject::Destroy(b);
        _goldenTowerLineFx.clear();
    }
    // Golden windows are given to BLUE buildings alone, so other teams need no repaint. As above,
    // the manager must already report the boost as over.
    if (team == BuildingTeam::BLUE) UpdateMaterial();
}

// ---- links ---------------------------------------------------------------------------------------------

bool Building::IsConnectedTo(const Building* other) const {
    if (!other) return false;
    for (const auto& b : connectedBuildings)
        if (b.Get() == other) return true;
    return false;
}

bool Building::CanConnectToMoreBuildings() const {
    if (Frozen()) return false;
    return ConnectionCount() < maxConnectionCount;
}

uint32_t Building::GetMask() const {
    // Taking the wall bits out lets the ray pass through walls, while other buildings still block
    // it.
    if (isFlyingBuilding) return raycastMask & ~wallMask;
    return raycastMask;
}

void Building::SyncOwnCollider() const {
    // The collider is static; a building placed and moved in the same frame (the golden tower trying
    // its spots) must not cast from inside a box left at its old place.
    if (BoxCollider* box = boxCol.Get()) box->Refresh();
}

// The ray has no length limit and takes the first collider it meets, so a wall or third building
// in between makes this false. Two buildings at the same place are refused because a zero vector
// has no direction to normalize.
bool Building::CanReachBuilding(const Building* other) const {
    if (!other || other == this) return false;
    SyncOwnCollider();
    const Vector3 from = position();
    const Vector3 delta = other->position() - from;
    if (glm::dot(delta, delta) < 1e-12f) return false;
    Collider* hit = nullptr;
    Vector3 point{0};
    if (!CastRay(from, glm::normalize(delta), GetMask(), hit, point) || !hit) return false;
    return hit->gameObject().GetComponentInParent<Building>() == other;
}

bool Building::CanReachSpot(Vector3 spot) const {
    const Vector3 from = position();
    const Vector3 delta = spot - from;
    const float distance = glm::length(delta);
    if (distance < 1e-6f) return true;
    SyncOwnCollider();
    // Only what stands between the building and the spot matters: a wall or building beyond the spot
    // does not make the spot unreachable.
    ColliderHit hit;
    if (!Physics::Raycast(from, delta / distance, distance + 0.1f, GetMask(), hit)) return true;
    // The ray goes 0.1 past the spot, and a hit within 0.1 of it still counts as reaching it. For
    // a spot 8 away, a surface at 7.95 is accepted and one at 7.5 blocks.
    return glm::length(hit.point - spot) < 0.1f;
}

// Casts the rays on the first call and returns the stored list afterwards, until buildingsInRange
// is reset. Walls or buildings that move meanwhile do not change it. Without a LevelManager an
// empty list is stored in the same way, and entries may have become null since.
const std::vector<Ref<Building>>& Building::GetBuildingsInReach() {
    if (buildingsInRange) return *buildingsInRange;
    buildingsInRange.emplace();
    if (const LevelManager* lm = LevelManager::Instance())
        for (const auto& ref : lm->buildings()) {
            Building* b = ref.Get();
            if (b && b != this && CanReachBuilding(b)) buildingsInRange->push_back(b);
        }
    return *buildingsInRange;
}

// Finds the incoming links. They are not stored on this building, so each building of the level is
// asked.
std::vector<Building*> Building::GetConnectedBuildingsTo() const {
    std::vector<Building*> out;
    if (const LevelManager* lm = LevelManager::Instance())
        for (const auto& ref : lm->buildings())
            if (Building* b = ref.Get(); b && b->IsConnectedTo(this)) out.push_back(b);
    return out;
}

BuildingConnectionLine* Building::GetLineTo(const Building* target) const {
    for (const auto& l : connectionLines)
        if (BuildingConnectionLine* line = l.Get(); line && line->ToBuilding() == target) return line;
    return nullptr;
}

// Tests the conditions and makes the link, returning whether one was made. For a golden target the
// call is handed to the tower, so the tower's link limit and rays apply. Two golden towers are
// excluded from this hand-over, or they would pass the call back and forth without end.
bool Building::AttemptConnectTo(Building* target) {
    if (!target) return false;
    // A link with the golden tower always runs from the tower.
    if (target->IsGolden() && target != this && !IsGolden()) return target->AttemptConnectTo(this);
    if (target == this) return false;
    if (IsGolden() && target->team != BuildingTeam::BLUE) return false;
    if (!CanConnectToMoreBuildings()) return false;
    if (IsConnectedTo(target)) return false;
    if (!CanReachBuilding(target)) return false;
    ConnectTo(target);
    return true;
}

// Makes the link without testing anything; AttemptConnectTo must have approved it. Listeners are
// told last, when lists, line and link limit display are complete.
void Building::ConnectTo(Building* target) {
    LevelManager* lm = LevelManager::Instance();
    if (lm) ++lm->_connectionsCount;
    // Between buildings of one team a link runs one way only.
    if (team == target->team && target->IsConnectedTo(this)) target->AttemptDisconnectFrom(this);

    // The target and its line go into their lists together, here and further down, because
    // DisconnectFrom uses the target's index to find the line.
    connectedBuildings.push_back(target);
    GameObject* go = connectionLineTemplate ? Instantiate(connectionLineTemplate, &transform()) : nullptr;
    if (!go) {
        go = GameObject::Create("ConnectionLine", &transform());
        go->AddComponent<LineRenderer>();
    }
    go->SetActive(true);
    auto* line = go->GetComponent<BuildingConnectionLine>();
    if (!line) line = go->AddComponent<BuildingConnectionLine>();
    if (!line->lr) line->lr = go->GetComponent<LineRenderer>();
    if (LineRenderer* lr = line->lr.Get())
        if (const MaterialsManager* mm = MaterialsManager::Instance()) {
            const auto& fit = mm->GetLineFit(team);
            lr->material = fit.mat;
            if (fit.mat) lr->color = fit.mat->color;
        }
    connectionLines.push_back(line);
    line->UpdateLine(this, target);
    // Opposing teams can be linked in both directions. The opposite line is then updated too, as
    // it shares its path with the new one.
    if (target->IsConnectedTo(this))
        if (BuildingConnectionLine* back = target->GetLineTo(this)) back->UpdateLine(target, this);
    RefreshConnections();
    if (IsGolden()) OnGoldenTowerLinked(target);
    if (lm) lm->NotifyLinked(this, target);
}

bool Building::AttemptDisconnectFrom(Building* target) {
    if (!target || !IsConnectedTo(target)) return false;
    DisconnectFrom(target);
    return true;
}

void Building::DisconnectFrom(Building* b) {
    size_t i = 0;
    while (i < connectedBuildings.size() && connectedBuildings[i].Get() != b) ++i;
    // A building that is not linked changes nothing and is not counted as a cut.
    if (i == connectedBuildings.size()) return;
    LevelManager* lm = LevelManager::Instance();
    // This counts each removed link, including those that fall through capture, freezing or a
    // reversed link between buildings of one team, not just swipes.
    if (lm) ++lm->_cutsCount;
    connectedBuildings.erase(connectedBuildings.begin() + static_cast<std::ptrdiff_t>(i));
    if (i < connectionLines.size()) {
        if (BuildingConnectionLine* line = connectionLines[i].Get()) GameObject::Destroy(&line->gameObject());
        connectionLines.erase(connectionLines.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The opposite link now stands alone, so its line is updated again, as it was when this link
    // was made.
    if (b && b->IsConnectedTo(this))
        if (BuildingConnectionLine* back = b->GetLineTo(this)) back->UpdateLine(b, this);
    RefreshConnections();
    // The reference is reset before the repaint, and it is left alone when the removed link was to
    // some other building.
    if (IsGolden() && b && _goldenTowerConnectedBuilding.Get() == b) {
        _goldenTowerConnectedBuilding.Reset();
        b->UpdateGoldenTowerMaterial();
    }
    if (lm) lm->NotifyUnlinked(this, b);
}

// Removes the front entry until none is left. Each pass drops at least one entry, so the loop
// ends, and going through DisconnectFrom keeps counts and notices the same as for a single cut.
void Building::DisconnectAll() {
    while (!connectedBuildings.empty()) {
        Building* first = connectedBuildings.front().Get();
        if (first) {
            DisconnectFrom(first);
            continue;
        }
        // The target object is gone (scene teardown): drop the entry and its line quietly.
        connectedBuildings.erase(connectedBuildings.begin());
        if (!connectionLines.empty()) {
            if (BuildingConnectionLine* line = connectionLines.front().Get())
                GameObject::Destroy(&line->gameObject());
            connectionLines.erase(connectionLines.begin());
        }
    }
}

bool Building::AttemptCut(Vector2 from, Vector2 to) {
    // Test every link that exists when the swipe arrives, once, even as earlier ones are removed.
    Building* targets[8];
    // The targets are copied first because DisconnectFrom erases from connectedBuildings during
    // the test. The first 8 stay on the stack, so the vector allocates memory only for larger
    // numbers.
    size_t count = 0;
    std::vector<Building*> overflow;
    for (const auto& ref : connectedBuildings) {
        if (count < 8)
            targets[count++] = ref.Get();
        else
            overflow.push_back(ref.Get());
    }
    const Vector2 self = Ground(position());
    bool cut = false;
    auto test = [&](Building* t) {
        if (!t) return;
        // A link from (0, 0) to (8, 0) is cut by a swipe from (4, -1) to (4, 1). The link is
        // looked up again because the notices sent for an earlier cut may already have removed it.
        if (LineHelper::FasterDoesIntersect(from, to, self, Ground(t->position())) && IsConnectedTo(t)) {
            DisconnectFrom(t);
            cut = true;
        }
    };
    for (size_t i = 0; i < count; ++i) test(targets[i]);
    for (Building* t : overflow) test(t);
    return cut;
}

// ---- units ---------------------------------------------------------------------------------------------

Building* Building::GetNextConnectedBuilding() const {
    const int k = ConnectionCount();
    if (k == 0) return nullptr;
    // Takes the links in turn: with 3 links and 7 units sent or bounced so far, 7 % 3 picks index
    // 1. The call itself does not advance the turn; its callers raise the counters.
    return connectedBuildings[static_cast<size_t>((avatarsSpawned + avatarsbounced) % k)].Get();
}

Routine Building::SpawnAvatar() {
    // The target is chosen once for the whole group, so cutting the link during the waits does not
    // stop units still to come.
    Ref<Building> target = GetNextConnectedBuilding();
    if (!target) co_return;
    const int count = RemoteConfigLoader::Get<MultiplyArmyConfig>().SafeMultiplier();
    // A single unit starts at the centre. Several are spread by up to 1 unit along x and z so that
    // they do not overlap in one spot.
    const float scatter = count == 1 ? 0.0f : 1.0f;
    for (int i = 0; i < count; ++i) {
        Building* to = target.Get();
        // A building that lost its team (neutralized by a hazard, a power-up or the boss) sends no more:
        // a unit of no team would attack everyone it reached.
        if (!to || team == BuildingTeam::NONE) co_return;
        Vector3 p = position();
        if (scatter != 0) {
            p.x += Random::Range(-scatter, scatter);
            p.z += Random::Range(-scatter, scatter);
        }
        Avatar* unit = AvatarLanes::Spawn(p);
        LevelManager* lm = LevelManager::Instance();
        unit->Init(team, buildingType, this, to,
                   lm ? lm->GetAvatarCustomization(team) : AvatarCustomizaion{});
        // Moves the turn in GetNextConnectedBuilding on, once per unit and not once per group.
        ++avatarsSpawned;
        if (lm) lm->NotifyUnitSent(team);
        co_await Wait(Random::Range(0.25f, 0.75f));
    }
}

void Building::OnAvatarArrived(Avatar* avatar) {
    if (!avatar) return;
    const float unit = Avatar::UnitValue();
    const BuildingType type = avatar->type();
    if (avatar->team() == team) {
        // A unit of value 1 from a DEFENSE building adds 2 at home but takes 1 from an enemy; one
        // from an ATTACK building adds 1 and takes 2; ATTACK_AND_DEFENSE gives 2 both ways.
        const float v =
            (type == BuildingType::DEFENSE || type == BuildingType::ATTACK_AND_DEFENSE) ? 2.0f : 1.0f;
        IncreaseScore(v * unit);
        // A full building passes friendly units on along its own links. The test follows the
        // increase, so the unit that fills the building is passed on as well, and it returns early
        // because it must not be despawned.
        if (Score() == maxScore && avatar->CanBounce() && ConnectionCount() > 0) {
            Building* next = GetNextConnectedBuilding();
            avatar->Bounce(this, next);
            ++avatarsbounced;
            RefreshHeight(false);
            return;
        }
        RefreshHeight(false);
        DespawnAvatar(avatar);
        return;
    }
    if (avatar->team() == BuildingTeam::BLUE)
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayOnAvatarAttack();
    // An immortal building still uses up the units that reach it but loses no points.
    if (!Immortal) {
        const float v =
            (type == BuildingType::ATTACK || type == BuildingType::ATTACK_AND_DEFENSE) ? 2.0f : 1.0f;
        IncreaseScore(-v * unit);
    }
    // A score of exactly 0 keeps its owner; the building changes hands below zero.
    if (_score < 0) Capture(avatar);
    // Runs after a possible Capture, so the floors are fitted to the new owner's score. The true
    // is handed to the removed floors as a sign that the building was hit.
    RefreshHeight(true);
    DespawnAvatar(avatar);
}

// Called with a negative score and before the unit is retired, since team and origin are read from
// it. The new team is set first, so the particle has its colour and listeners see the new owner.
void Building::Capture(Avatar* avatar) {
    const BuildingTeam oldTeam = team;
    SetTeam(avatar->team());
    if (ParticleEffect* p = conqueredParticle.Get()) p->Play();
    // Lifts the score to at least zero: -1 becomes 0, -3 becomes 0 and -0.5 becomes 0.5. The loss
    // beyond zero is not credited to the new owner.
    IncreaseScore(std::max(1.0f, -_score));
    DisconnectAll();
    OnCaptured.Invoke(this, oldTeam, avatar->FromBuilding());
    if (isMysteryBuilding) LoseMystery();
    // The team is already the new one here, so the coin is paid when the player takes the building
    // and just hidden when another team does.
    if (hasCoinToGive) GiveUpCoin(team == BuildingTeam::BLUE);
}

void Building::DespawnAvatar(Avatar* avatar) {
    // The same as IDespawnAvatar without a routine per unit: the batch's own delay brings it back.
    avatar->Retire();
    // Retire has already ended the unit's part in the battle; the 2 seconds pass before the batch
    // takes it back.
    AvatarLanes::Despawn(avatar, 2.0f);
}

Routine Building::IDespawnAvatar(Avatar* avatar) {
    // A unit lives as long as its scene, as does this routine: only the use it was retired from goes back.
    const uint32_t use = avatar->spawnGeneration();
    avatar->Retire();
    co_await Wait(2.0);
    // If the unit was given back and spawned again during the wait, its generation differs and the
    // new use is left alone.
    if (avatar->spawnGeneration() == use) AvatarLanes::Despawn(avatar);
}

}  // namespace lf
