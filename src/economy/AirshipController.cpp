// Reward airships.
#include "economy/AirshipController.h"

#include <algorithm>
#include <cmath>

#include "battle/GameCamera.h"
#include "battle/LevelManager.h"
#include "economy/Wallet.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/UiLabel.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiTweens.h"
#include "services/AudioManager.h"
#include "services/PrefsKeys.h"
#include "services/Tuning.h"
#include "services/tuning/AirshipConfig.h"

namespace lf {

namespace {

// Runs one reward airship per level, from waiting for an idle player to paying out. Start prepares
// the ship and starts a routine that checks once a second and launches a flight when the idle and
// delay thresholds have passed. A tap, free or after an advertisement, ends the flight and starts
// a second routine that draws a reward, builds its template and sets the next thresholds.
// airshipState ties these together: flights start from HIDDEN, taps count in ONBOARD, and
// COLLECTED holds both off until the reward is out. Reward templates sit in a process-wide
// registry that each controller copies when it starts.
const AirshipConfig& Config() {
    return RemoteConfigLoader::Get<AirshipConfig>();
}

// Keyed by the strings of AirshipRewardName. A controller copies the map in its Start, so a
// template registered later reaches only controllers that start after that.
std::map<std::string, Prefab>& Registered() {
    static std::map<std::string, Prefab> templates;
    return templates;
}

GameObject* Child(GameObject& parent, const char* name, Vector3 local = Vector3(0)) {
    GameObject* go = GameObject::Create(name, &parent.transform());
    go->transform().SetLocalPosition(local);
    return go;
}

// The part's offset goes into the bounds' centre, not into the transform: MakeAirship leaves its
// parts at the body's origin.
MeshRenderer* Mesh(GameObject& go, const char* mesh, Bounds bounds, Color color) {
    auto* r = go.AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->localBounds = bounds;
    r->SetSharedMaterial(MakeMaterial(mesh, color));
    r->castShadows = false;  // high in the sky: a shadow on the map would read as a building's
    return r;
}

// A plump red and white balloon with a gondola and tail fins, about 2.4 units long (nose along +x).
GameObject* MakeAirship(Transform* parent) {
    GameObject* ship = GameObject::Create("Airship", parent);
    GameObject* body = Child(*ship, "Body");
    // The 0.7 sits on the body and not on the ship, because Fly and ICollect set the ship's own
    // scale back to 1. The envelope's half length of 1.7 gives 2 * 1.7 * 0.7 = 2.38 units.
    body->transform().SetLocalScale(Vector3(0.7f));
    Mesh(*Child(*body, "Envelope"), "sphere", {{0, 0, 0}, {1.7f, 0.75f, 0.75f}}, Color(0.93f, 0.29f, 0.24f));
    Mesh(*Child(*body, "Band"), "sphere", {{0, 0, 0}, {0.45f, 0.78f, 0.78f}}, Color(1.0f, 0.96f, 0.9f));
    Mesh(*Child(*body, "Gondola"), "cube", {{0, -0.95f, 0}, {0.45f, 0.18f, 0.22f}},
         Color(0.66f, 0.42f, 0.2f));
    Mesh(*Child(*body, "FinTop"), "cube", {{-1.5f, 0.55f, 0}, {0.3f, 0.3f, 0.04f}}, Color(1.0f, 0.76f, 0.1f));
    Mesh(*Child(*body, "FinSide"), "cube", {{-1.5f, 0, 0}, {0.3f, 0.04f, 0.55f}}, Color(1.0f, 0.76f, 0.1f));
    return ship;
}

const Prefab& CollectEffect() {
    static const Prefab t{"airship_collect", [](GameObject& go) {
                              auto* p = go.AddComponent<ParticleEffect>();
                              p->effect = "airship_collect";
                              p->color = Color(1.0f, 0.85f, 0.2f);
                              p->duration = 0.8f;
                              p->Play();
                              // Outlasts the 0.8 s effect, then removes the object, since ICollect
                              // keeps no handle to it.
                              GameObject::Destroy(&go, 1.0f);
                          }};
    return t;
}

}  // namespace

const char* AirshipRewardName(AirshipReward reward) {
    switch (reward) {
        case AirshipReward::COINS:
            return "COINS";
        case AirshipReward::GROWTH:
            return "GROWTH";
        case AirshipReward::FREEZE:
            return "FREEZE";
        case AirshipReward::METEOR:
            return "METEOR";
        case AirshipReward::SHIELD:
            return "SHIELD";
    }
    return "";
}

// Takes the weights off the draw in turn until it falls below zero. With weights 50, 20, 10, 10
// and 10, a draw of 65 leaves 15 after coins and -5 after growth, so it names GROWTH. A draw of
// exactly 50 leaves 0 and passes on to growth, so a weight of 0 is never picked here.
AirshipReward RewardForDraw(float draw) {
    const AirshipConfig& c = Config();
    const std::pair<float, AirshipReward> order[] = {{c.rewardWeight_coins, AirshipReward::COINS},
                                                     {c.rewardWeight_growth, AirshipReward::GROWTH},
                                                     {c.rewardWeight_freeze, AirshipReward::FREEZE},
                                                     {c.rewardWeight_meteor, AirshipReward::METEOR}};
    for (const auto& [weight, reward] : order) {
        draw -= weight;
        if (draw < 0) return reward;
    }
    // Takes what the four weights leave over, including a draw equal to the whole sum.
    return AirshipReward::SHIELD;
}

AirshipReward GetRandomReward() {
    const AirshipConfig& c = Config();
    // The sum must cover the same weights as RewardForDraw plus the shield's, or the shield would
    // lose its share of the range.
    const float sum = c.rewardWeight_coins + c.rewardWeight_growth + c.rewardWeight_freeze +
                      c.rewardWeight_meteor + c.rewardWeight_shield;
    return RewardForDraw(Random::Range(0.0f, sum));
}

void AirshipController::ResetListeners() {
    AirshipSpawned.Clear();
    AirshipCollected.Clear();
    AirshipLeft.Clear();
}

void AirshipController::RegisterRewardTemplate(const std::string& name, Prefab reward) {
    // Registering a name again replaces the earlier template.
    Registered()[name] = std::move(reward);
}

void AirshipController::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    RegisterRewardTemplate(AirshipRewardName(AirshipReward::COINS), AirshipCoinReward::Template());
    auto attach = [](LevelManager* level) {
        if (!level) return;
        GameObject* go = GameObject::Create("Airships");
        go->AddComponent<AirshipController>()->SetLevel(level);
    };
    // Later levels come through the event; the call below covers a level that already exists, and
    // attach ignores null when there is none.
    LevelManager::Created.Add(attach);
    attach(LevelManager::Instance());
}

void AirshipController::SetLevel(LevelManager* level) {
    _lm = level;
}

// ---- lifecycle -----------------------------------------------------------------------------------------

void AirshipController::Start() {
    // Copied before the first airship can fly, as ICollect looks rewards up in this copy and not
    // in the registry.
    rewardTemplates = Registered();
    if (!Config().enabled) {
        GameObject::Destroy(this);
        return;
    }
    if (!airshipVisualsContainer) airshipVisualsContainer = MakeAirship(&transform());
    if (!airshipCollectEffect) airshipCollectEffect = CollectEffect();
    // The three lists are read by one shared index, so the defaults fill them together.
    if (airshipPathStartPoints.empty()) {
        // High over the map, across the top of the view in either direction and once on a slant.
        airshipPathStartPoints = {{-16, 7, 5}, {16, 7.5f, 3}, {-16, 8, 1}};
        airshipPathEndPoints = {{16, 7, 6}, {-16, 7.5f, 4}, {16, 6.5f, 7}};
        // Yaw that points the nose (+x) along each path. The third path moves 32 in x and 6 in z,
        // about 11 degrees, hence -11; the second flies towards -x, hence about 180.
        airshipPathRotation = {{0, -2, 0}, {0, 182, 0}, {0, -11, 0}};
    }
    airshipState = AirshipStateEnum::HIDDEN;
    if (GameObject* ship = airshipVisualsContainer.Get()) ship->SetActive(false);
    const RandomState shared = Random::GetState();
    // Seeded from a copy of the shared state instead of a draw, which would shift the later battle
    // rolls.
    _pathRandom.InitState(static_cast<int>(shared.s[0] ^ shared.s[2] ^ 0x41525348u));
    _totalInactivityTimeForNextDrop = Config().inactiveTimeToStartDrop;
    StartRoutine(IDrop());
}

void AirshipController::OnDestroy() {
    // The tween moves the ship's transform and must not outlive the controller.
    _flight.Kill();
}

float AirshipController::IdleTime() const {
    const LevelManager* lm = _lm.Get();
    // Adds the idle spell still running to those already counted, so the value can be compared
    // with the running total in _totalInactivityTimeForNextDrop.
    return lm ? lm->totalInactivityTime() + lm->currentInactivityTime() : 0;
}

int AirshipController::NbAirshipsCollected() {
    // -1 means not read yet; the store is read once and the field is used from then on.
    if (_NbAirshipsCollected < 0) _NbAirshipsCollected = PrefsKeys::NbAirshipsCollected.Get();
    return _NbAirshipsCollected;
}

bool AirshipController::IsNextAirShipFree() {
    const AirshipConfig& c = Config();
    const int n = NbAirshipsCollected();
    if (n < c.numberOfFreeAirshipsStart) return true;
    // One in this many costs an interstitial; a tuning below 1 counts as 1 (every later airship costs).
    const int every = std::max(1, c.numberOfAirshipsBetweenFS);
    // With 3 free at the start and one in 4 paid, counts 0 to 2 are free, 3 is paid, 4 to 6 are
    // free and 7 is paid.
    return (n - c.numberOfFreeAirshipsStart) % every != 0;
}

bool AirshipController::ShowCallToAction() {
    return airshipState == AirshipStateEnum::ONBOARD && NbAirshipsCollected() == 0;
}

Vector3 AirshipController::AirshipPosition() const {
    const GameObject* ship = airshipVisualsContainer.Get();
    return ship ? ship->transform().position() : Vector3(0);
}

// ---- dropping ------------------------------------------------------------------------------------------

Routine AirshipController::IDrop() {
    for (;;) {
        co_await Wait(1.0);
        const LevelManager* lm = _lm.Get();
        if (!lm) co_return;
        // Only while the level is played: none before play starts nor over the end of a level.
        if (!lm->IsPlayStarted() || lm->GameFinished()) continue;
        if (airshipState != AirshipStateEnum::HIDDEN) continue;
        if (Time::realtimeSinceStartup() <= _nextDropMinTime) continue;
        if (IdleTime() <= static_cast<float>(_totalInactivityTimeForNextDrop)) continue;
        Fly();
    }
}

void AirshipController::Fly() {
    GameObject* ship = airshipVisualsContainer.Get();
    if (!ship || airshipPathStartPoints.empty()) return;
    ship->transform().SetLocalScale(Vector3(1));
    ship->SetActive(true);
    // The shortest list sets the range, so the index fits all three even if their lengths differ.
    const int n = static_cast<int>(
        std::min({airshipPathStartPoints.size(), airshipPathEndPoints.size(), airshipPathRotation.size()}));
    const int path = _pathRandom.Range(0, n);
    const Vector3 from = airshipPathStartPoints[static_cast<size_t>(path)];
    const Vector3 to = airshipPathEndPoints[static_cast<size_t>(path)];
    ship->transform().SetPosition(from);
    ship->transform().SetEulerAngles(airshipPathRotation[static_cast<size_t>(path)]);
    _flight.Kill(true);
    // Length over speed keeps the pace equal on each path: the first is about 32 units, so 9.1 s
    // at 3.5. The floor of 0.01 avoids a division by zero.
    const float duration = glm::length(to - from) / std::max(0.01f, airshipSpeed);
    Ref<AirshipController> self = this;
    _flight = DOMove(ship->transform(), to, duration).SetEase(Ease::Linear).OnComplete([self] {
        AirshipController* c = self.Get();
        // A ship that is no longer ONBOARD was not missed, so it must not be hidden or reported as
        // having left.
        if (!c || c->airshipState != AirshipStateEnum::ONBOARD) return;
        // Missed: it comes again at the next check, the thresholds unchanged.
        c->airshipState = AirshipStateEnum::HIDDEN;
        if (GameObject* s = c->airshipVisualsContainer.Get()) s->SetActive(false);
        AirshipLeft.Invoke();
    });
    // Set before the event, so a listener that asks for the state already sees ONBOARD.
    airshipState = AirshipStateEnum::ONBOARD;
    AirshipSpawned.Invoke(path);
}

// ---- collecting ----------------------------------------------------------------------------------------

void AirshipController::OnAirshipTapped() {
    // The pending flag keeps a second tap from requesting another advertisement while one is open.
    if (airshipState != AirshipStateEnum::ONBOARD || _paidTapPending) return;
    if (IsNextAirShipFree()) {
        OnAirShipCollected();
        return;
    }
    if (!Tamber::IsInterstitialAvailable()) return;  // it flies on
    AudioManager* audio = AudioManager::Instance();
    const float volume = audio ? audio->GetMusicVolume() : 0;
    if (audio) audio->SetMusicVolume(0);
    // Set before the request: if the callback ran inside the call, setting it afterwards would
    // leave it on and block later taps.
    _paidTapPending = true;
    Ref<AirshipController> self = this;
    Tamber::ShowInterstitial(
        [self, volume] {
            AirshipController* c = self.Get();
            // The music comes back before the controller is checked, because the level may have
            // ended during the advertisement while the sound manager lives on.
            if (AudioManager* a = AudioManager::Instance()) a->SetMusicVolume(volume);
            if (!c) return;
            c->_paidTapPending = false;
            // The airship may have flown off while the advertisement played.
            if (c->airshipState == AirshipStateEnum::ONBOARD) c->OnAirShipCollected();
        },
        false, "airship");
}

void AirshipController::OnAirShipCollected() {
    if (airshipState != AirshipStateEnum::ONBOARD) return;
    // Stops the ship where it was tapped; ICollect reads that position for the effect and the
    // reward.
    _flight.Kill();
    Haptics::Medium();
    // Goes through the getter because the field may still be -1, and adding to that would lose the
    // saved count.
    _NbAirshipsCollected = NbAirshipsCollected() + 1;
    PrefsKeys::NbAirshipsCollected.Set(_NbAirshipsCollected);
    airshipState = AirshipStateEnum::COLLECTED;
    StartRoutine(ICollect());
}

Routine AirshipController::ICollect() {
    // Kept in a local because the reward is placed half a second later, when the ship may be
    // hidden.
    const Vector3 at = AirshipPosition();
    if (airshipCollectEffect) Instantiate(airshipCollectEffect, at, Quaternion(1, 0, 0, 0));
    if (GameObject* ship = airshipVisualsContainer.Get()) {
        Ref<GameObject> shipRef = ship;
        DOScale(ship->transform(), 0.0f, 0.2f).OnComplete([shipRef] {
            if (GameObject* s = shipRef.Get()) {
                s->SetActive(false);
                // Back to full size once hidden, since the shrink left the scale at 0.
                s->transform().SetLocalScale(Vector3(1));
            }
        });
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayCoins();
    co_await WaitRealtime(0.5);
    const AirshipReward reward = GetRandomReward();
    auto it = rewardTemplates.find(AirshipRewardName(reward));
    if (it == rewardTemplates.end() || !it->second) {
        // Only the reward is skipped: the event, the state and the thresholds below still follow,
        // so airships keep coming.
        Log::Errorf("AirshipController: no reward template for {}", AirshipRewardName(reward));
    } else {
        Haptics::Heavy();
        UiRect* parent = _rewardParent.Get();
        GameObject* made = Instantiate(it->second, parent ? &parent->transform() : nullptr);
        if (made) {
            // Over the place the airship was, kept inside the HUD's reward area.
            Vector2 canvas(0);
            if (const LevelManager* lm = _lm.Get(); lm && parent)
                if (const GameCamera* gc = lm->gameCamera.Get())
                    if (const Camera* cam = gc->cam.Get()) {
                        const Vector3 v = cam->WorldToViewportPoint(at);
                        const Vector2 size = parent->size();
                        // Turns a 0 to 1 viewport position into an offset from the parent's
                        // centre. On a 1080 by 1920 parent, (0.75, 0.9) becomes (270, 768).
                        // Without a level, parent or camera it stays (0, 0), the centre.
                        canvas = {v.x * size.x - size.x * 0.5f, v.y * size.y - size.y * 0.5f};
                    }
            PlaceReward(*made, parent, canvas);
        }
    }
    AirshipCollected.Invoke(reward, NbAirshipsCollected());
    airshipState = AirshipStateEnum::HIDDEN;
    // The threshold is on the running idle total, so it starts from the current value: 42.4 s idle
    // and a setting of 20 give 62, and the next airship needs more than 62 s.
    _totalInactivityTimeForNextDrop =
        static_cast<int>(std::lround(IdleTime())) + Config().inactiveTimeToStartDrop;
    _nextDropMinTime =
        static_cast<float>(Time::realtimeSinceStartup()) + static_cast<float>(Config().minDelayBetweenDrops);
}

void PlaceReward(GameObject& reward, UiRect* parent, Vector2 canvas) {
    UiRect* r = UiRect::Of(reward);
    (void)parent;
    // Limits the offset from the centre to -400..300 across and -500..800 up, so an x of 486
    // becomes 300.
    r->Place({0.5f, 0.5f}, {std::clamp(canvas.x, -400.0f, 300.0f), std::clamp(canvas.y, -500.0f, 800.0f)},
             {360, 140});
}

// ---- the coins reward ----------------------------------------------------------------------------------

const Prefab& AirshipCoinReward::Template() {
    static const Prefab t{"airship_reward_coins", [](GameObject& go) {
                              UiRect* box = UiRect::Of(go);
                              // Starts invisible; IRun fades it in after it has filled the empty
                              // label.
                              go.AddComponent<CanvasGroup>()->alpha = 0;
                              UiLabel* label =
                                  UiLabel::Create(box, "Amount", "", 72, Color(1.0f, 0.76f, 0.1f));
                              label->rect()->Stretch();
                              go.AddComponent<AirshipCoinReward>();
                          }};
    return t;
}

void AirshipCoinReward::Start() {
    StartRoutine(IRun());
}

Routine AirshipCoinReward::IRun() {
    // Read once, so the amount shown is the amount paid even if the tuning changes in between.
    const int amount = Config().rewardAmount_coins;
    if (auto* label = gameObject().GetComponentInChildren<UiLabel>())
        label->SetText("+" + std::to_string(amount) + " <sprite=0>");
    CanvasGroup* group = gameObject().GetComponent<CanvasGroup>();
    UiRect* box = UiRect::Of(gameObject());
    if (group) DOFade(group, 1.0f, 0.2f).SetUpdate(true);
    // Rises from wherever the box stands now, so PlaceReward must have run before. The rise lasts
    // 2 s, as long as the two waits together, and like them ignores the time scale.
    DOAnchorPosY(box, box->anchoredPosition.y + 100, 2.0f).SetEase(Ease::OutCirc).SetUpdate(true);
    co_await WaitRealtime(1.0);
    if (Wallet* wallet = Wallet::Instance()) wallet->ChangeCoinBalance(amount);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayCoin();
    // The fade takes the last second and ends as the object is destroyed.
    if (group) DOFade(group, 0.0f, 1.0f).SetUpdate(true);
    co_await WaitRealtime(1.0);
    GameObject::Destroy(&gameObject());
}

}  // namespace lf
