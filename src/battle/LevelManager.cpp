#include "battle/LevelManager.h"

#include <algorithm>

#include "ai/Bot.h"
#include "battle/Avatar.h"
#include "battle/BattlePrefabs.h"
#include "battle/Building.h"
#include "battle/Coin.h"
#include "battle/Cursor.h"
#include "battle/GameCamera.h"
#include "modes/BattleModeManager.h"
#include "modes/DailyChallengesManager.h"
#include "modes/FlightModeController.h"
#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "powerups/FastForwardController.h"
#include "powerups/HazardManager.h"
#include "powerups/PowerUpManager.h"
#include "progression/GameManager.h"
#include "services/AudioManager.h"
#include "services/RemoteConfig.h"
#include "services/ZUManager.h"
#include "tutorial/Onboarding.h"
#include "tutorial/Tutorial.h"
#include "tutorial/TutorialManager.h"
#include "tutorial/TutorialUi.h"
#include "ui/HudUi.h"
#include "util/ExtensionMethodsList.h"

#if __has_include("ui/GameUi.h")
#include "ui/GameUi.h"
#define LF_HAS_GAME_UI 1
#endif
#if __has_include("progression/ProgressionStarsData.h")
#include "progression/ProgressionStarsData.h"
#define LF_HAS_STARS_DATA 1
#endif

namespace lf {

namespace {

EGameMode CurrentMode() {
    const GameManager* gm = GameManager::Instance();
    return gm ? gm->GameMode() : EGameMode::CAMPAIGN;
}

int CurrentLevelProgress() {
    const GameManager* gm = GameManager::Instance();
    return gm ? gm->LevelProgress() : 0;
}

void TellFastForward() {
    if (auto* ff = GameObject::FindObjectOfType<FastForwardController>()) ff->OnLevelComplete();
}

}  // namespace

LevelManager::LevelManager() {
    _buildings.reserve(10);
    bots.reserve(4);
    coinPrefab = BattlePrefabs::CoinTemplate();
    for (BuildingTeam t : {BuildingTeam::BLUE, BuildingTeam::GREEN, BuildingTeam::YELLOW, BuildingTeam::RED})
        scoreMapping[t] = 0;
    avatarCustomizationMap[BuildingTeam::NONE] = {"head_bear", "body_plain", "sword_simple", "shield_wood"};
    avatarCustomizationMap[BuildingTeam::RED] = {"head_chicken", "body_plain", "sword_simple", "shield_wood"};
    avatarCustomizationMap[BuildingTeam::GREEN] = {"head_mouse", "body_plain", "sword_simple", "shield_wood"};
    avatarCustomizationMap[BuildingTeam::YELLOW] = {"head_cat", "body_plain", "sword_simple", "shield_wood"};
}

// ---- lifecycle -----------------------------------------------------------------------------------------

void LevelManager::Awake() {
    onboarding = GameObject::FindObjectOfType<Onboarding>();
    if (LineRenderer* debug = debugLineRenderer.Get()) debug->SetEnabled(false);
    Ref<LevelManager> self = this;
    _puShownId = PowerUpManager::OnPowerUpTutorialShowed.Add([self] {
        if (LevelManager* lm = self.Get()) lm->OnPowerUpTutorialShowed();
    });
    _puCompleteId = PowerUpManager::OnPowerUpTutorialComplete.Add([self] {
        if (LevelManager* lm = self.Get()) lm->OnPowerUpTutorialComplete();
    });
}

void LevelManager::OnDestroySpecific() {
    PowerUpManager::OnPowerUpTutorialShowed.Remove(_puShownId);
    PowerUpManager::OnPowerUpTutorialComplete.Remove(_puCompleteId);
    if (_flightWatchId) FlightModeController::UnregisterFromInGameDisconnection(_flightWatchId);
    _flightWatchId = 0;
}

void LevelManager::Start() {
    GameManager* gm = GameManager::Instance();
    if (!gm && requireGameManager) {
        // A level scene opened by itself: remember it and go through the game flow.
        GameManager::SetLevelProgress(LevelNumber);
        Engine::Get().LoadScene(SceneNames::kMain);
        return;
    }
    if (gm) gm->OnLevelLoaded(this);
    Init();
}

void LevelManager::Init() {
    manager = GameManager::Instance();
#ifdef LF_HAS_GAME_UI
    if (!gameUi) gameUi = GameObject::FindObjectOfType<GameUi>();
#endif
    if (!cursor) cursor = GameObject::FindObjectOfType<Cursor>();
    if (!gameCamera) gameCamera = GameObject::FindObjectOfType<GameCamera>();
    if (!tutorial) tutorial = GameObject::FindObjectOfType<Tutorial>();
    if (!hazardManager) hazardManager = GameObject::FindObjectOfType<HazardManager>();
    if (Cursor* c = cursor.Get()) c->Init(this, gameUi.Get());
    if (HudUi* hud = HudUi::Instance()) hud->Init(LevelNumber);
    const GameManager* gm = manager.Get();
    if (!gm || !gm->IsTutorial()) Tamber::ShowBanner();
    StartRoutine(IDelayedInit());
}

Routine LevelManager::IDelayedInit() {
    co_await NextFrame();
    co_await NextFrame();
    if (RemoteConfigLoader::Get<RemoteConfigSettings>().coinsOnLevels) AddCoinLine();
    if (CurrentMode() == EGameMode::DAILY_CHALLENGE && bossPrefab) Instantiate(bossPrefab);
}

// ---- registry ------------------------------------------------------------------------------------------

void LevelManager::AddBuilding(Building* building) {
    if (!building) return;
    _buildings.push_back(building);
    Ref<LevelManager> self = this;
    _captureSubscriptions.push_back(
        building->OnCaptured.Add([self](Building* b, BuildingTeam old, Building* from) {
            if (LevelManager* lm = self.Get()) lm->OnBuildingCaptured(b, old, from);
        }));

    if (!contextualAction) {
        TutorialStep step = TutorialStep::NONE;
        auto unseen = [](TutorialStep s) { return !TutorialManager::HasSeenTutorial(s); };
        if (building->buildingType == BuildingType::ATTACK && unseen(TutorialStep::ATTACK))
            step = TutorialStep::ATTACK;
        else if (building->buildingType == BuildingType::DEFENSE && unseen(TutorialStep::DEFENSE))
            step = TutorialStep::DEFENSE;
        else if (building->buildingType == BuildingType::ATTACK_AND_DEFENSE &&
                 unseen(TutorialStep::ATTACK_DEFENSE))
            step = TutorialStep::ATTACK_DEFENSE;
        else if (building->isMysteryBuilding && unseen(TutorialStep::MYSTERY))
            step = TutorialStep::MYSTERY;
        else if (building->isFlyingBuilding && unseen(TutorialStep::FLYING))
            step = TutorialStep::FLYING;
        if (step != TutorialStep::NONE) {
            contextualAction = [self, step] {
                LevelManager* lm = self.Get();
                if (!lm) return;
                // Disarm before the popup opens: its callback starts play, which must not find it armed.
                lm->contextualAction = nullptr;
                TutorialManager::SetTutorialSeen(step);
                TutorialUi::ShowTutorial(step, [self] {
                    if (LevelManager* l = self.Get()) l->OnPlayPressed(l->powerUpPlayerBuildings);
                });
            };
        }
    }
    if (GameCamera* cam = gameCamera ? gameCamera.Get() : GameObject::FindObjectOfType<GameCamera>())
        cam->FrameBuilding(building);
}

void LevelManager::AddBot(Bot* bot) {
    if (bot) bots.push_back(bot);
}

Building* LevelManager::GetBuildingByID(int buildingId) const {
    for (const auto& ref : _buildings)
        if (Building* b = ref.Get(); b && b->id == buildingId) return b;
    return nullptr;
}

Building* LevelManager::GetRandomBuilding() const {
    return GetRandomBuilding(nullptr);
}

Building* LevelManager::GetRandomBuilding(const Building* exclude) const {
    std::vector<Building*> pool;
    for (const auto& ref : _buildings)
        if (Building* b = ref.Get(); b && b != exclude) pool.push_back(b);
    if (pool.empty()) return nullptr;
    return pool[static_cast<size_t>(Random::Range(0, static_cast<int>(pool.size())))];
}

Building* LevelManager::GetRandomBuilding(BuildingTeam team, const Building* exclude) const {
    std::vector<Building*> pool;
    for (const auto& ref : _buildings)
        if (Building* b = ref.Get(); b && b != exclude && b->team == team) pool.push_back(b);
    if (pool.empty()) return nullptr;
    return pool[static_cast<size_t>(Random::Range(0, static_cast<int>(pool.size())))];
}

BuildingTeam LevelManager::GetRandomEnemyTeam() const {
    for (const auto& ref : _buildings)
        if (const Building* b = ref.Get(); b && IsEnemyTeam(b->team)) return b->team;
    return BuildingTeam::NONE;
}

AvatarCustomizaion LevelManager::GetAvatarCustomization(BuildingTeam team) const {
    auto it = avatarCustomizationMap.find(team);
    if (it != avatarCustomizationMap.end()) return it->second;
    return avatarCustomizationMap.at(BuildingTeam::NONE);
}

// ---- play ----------------------------------------------------------------------------------------------

void LevelManager::OnPlayPressed(bool shouldPowerUpBuildings) {
    powerUpPlayerBuildings = shouldPowerUpBuildings;
    if (contextualAction) {
        auto action = contextualAction;
        action();
        return;
    }
    startTime = lastCaptureInterstitialTime = Clock::Now();
    StartActivityTimer();
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayLevelSong(CurrentMode());
    if (shouldPowerUpBuildings) StartRoutine(IStartPowerUp());
    if (RemoteConfigLoader::Get<IncrementalConfig>().enabled) StartRoutine(IStartFloors());

    for (auto& ref : bots)
        if (Bot* bot = ref.Get()) bot->Init();
    for (auto& ref : _buildings)
        if (Building* b = ref.Get()) b->Init();

    if (RemoteConfigLoader::Get<PowerUpsConfig>().IsEnabled ||
        RemoteConfigLoader::Get<RemoteConfigSettings>().puShopFeedback)
        if (PowerUpManager* pu = PowerUpManager::Instance()) pu->OnLevelStarted();

    if (Onboarding* o = onboarding.Get())
        o->StartOnboarding();
    else if (Tutorial* t = tutorial.Get())
        t->StartTutorial(gameUi.Get());
    ZUManager::TrackGameStart(CurrentLevelProgress());

    _nbBuildingsLost = 0;
    _connectionsCount = 0;
    _cutsCount = 0;
    _usedFreeze = _usedGoldenTower = _usedPower = _usedFastForward = false;
    _totalInactivityTime = _totalTime = _ffTime = _currentInactivityTime = 0;
    if (HazardManager* h = hazardManager.Get()) h->Init();
    if (_flightWatchId) FlightModeController::UnregisterFromInGameDisconnection(_flightWatchId);
    Ref<LevelManager> self = this;
    _flightWatchId = FlightModeController::RegisterToInGameDisconnection(
        [self] {
            if (LevelManager* lm = self.Get()) {
                lm->_previousDisconnectedTimeScale = Time::timeScale();
                Time::SetTimeScale(0);
            }
        },
        [self] {
            if (LevelManager* lm = self.Get()) Time::SetTimeScale(lm->_previousDisconnectedTimeScale);
        });
    _playStarted = true;
}

void LevelManager::SetAllBuildingsCanUpdate(bool canUpdate) {
    for (auto& ref : _buildings)
        if (Building* b = ref.Get()) b->CanUpdate = canUpdate;
}

void LevelManager::ClearAllBuildingsInRangeCache() {
    for (auto& ref : _buildings)
        if (Building* b = ref.Get()) b->ClearBuildingsInRangeCache();
}

float LevelManager::GetTeamNormalizedScore(BuildingTeam team) {
    allBuildingsScore = 0;
    for (auto& ref : _buildings)
        if (const Building* b = ref.Get(); b && b->team != BuildingTeam::NONE)
            allBuildingsScore += b->Score();
    if (allBuildingsScore == 0) return 0;
    auto it = scoreMapping.find(team);
    const int teamScore = it == scoreMapping.end() ? 0 : it->second;
    return static_cast<float>(teamScore) / static_cast<float>(allBuildingsScore);
}

float LevelManager::GetPlayerDominationPercentage() const {
    if (allBuildingsScore == 0) return 0;
    return static_cast<float>(scoreMapping.at(BuildingTeam::BLUE)) / static_cast<float>(allBuildingsScore) *
           100.0f;
}

double LevelManager::TimeElapsedSince(DateTime since) {
    return Clock::SecondsBetween(since, Clock::Now());
}

void LevelManager::LateUpdate() {
    // Golden boost clock, on game time like the growth it speeds up.
    if (_goldenTowerBoostTimeLeft > 0) {
        _goldenTowerBoostTimeLeft -= Time::deltaTime() * GameManager::GameSpeed();
        if (_goldenTowerBoostTimeLeft <= 0) {
            _goldenTowerBoostTimeLeft = 0;
            for (auto& ref : _buildings)
                if (Building* b = ref.Get()) b->DeactivateGoldenBoost();
            GoldenBoostEnded.Invoke();
        }
        _goldenTowerNextHapticTime += Time::deltaTime();
        if (_goldenTowerNextHapticTime > 0.25f) {
            _goldenTowerNextHapticTime = 0;
            Haptics::Soft();
        }
    }

    // Team totals. The HUD reads them when there is one; the domination share and the simulator read
    // them always, so they are kept up to date with or without a game UI.
    for (auto& [team, score] : scoreMapping) score = 0;
    allBuildingsScore = 0;
    for (auto& ref : _buildings) {
        const Building* b = ref.Get();
        if (!b || b->team == BuildingTeam::NONE) continue;
        const int s = b->Score();
        scoreMapping[b->team] += s;
        allBuildingsScore += s;
    }
    if (gameUi)
        if (HudUi* hud = HudUi::Instance()) hud->UpdateFill(scoreMapping, allBuildingsScore);

    if (!cameraAnimated) {
        cameraAnimated = true;
        if (GameCamera* cam = gameCamera.Get()) cam->AnimateIntoPos();
    }
    if (RemoteConfigLoader::Get<FSDuringGameplayConfig>().IsEnabled) CheckForIngameAds();
}

// ---- captures and the end ------------------------------------------------------------------------------

void LevelManager::OnBuildingCaptured(Building* building, BuildingTeam oldTeam, Building* fromBuilding) {
    if (!building) return;
    BuildingCaptured.Invoke(building, oldTeam, fromBuilding);
    AudioManager* audio = AudioManager::Instance();
    if (oldTeam == BuildingTeam::BLUE) {
        if (audio) audio->PlayBuildingLost();
        ++_nbBuildingsLost;
    } else if (building->team == BuildingTeam::BLUE) {
        if (audio) audio->PlayBuildingGained();
        building->SetFreeze(false, Building::FreezeOrigin::POWER_UP);
    }

    BattleModeManager* battle = BattleModeManager::Instance();
    if (oldTeam != BuildingTeam::NONE && CurrentMode() == EGameMode::BATTLE && battle &&
        Random::Value() > 0.66f) {
        if (Random::Value() > 0.5f)
            building->ShowReaction(battle->GetRandomSadFace());
        else if (fromBuilding)
            fromBuilding->ShowReaction(battle->GetRandomHappyFace());
    }

    building->SetPowerUp(powerUpPlayerBuildings ? building->team == BuildingTeam::BLUE : false);
    TryShowFreezeOffer();

    if (_gameFinished) return;
    if (battle && CurrentMode() == EGameMode::BATTLE && oldTeam != BuildingTeam::NONE &&
        std::none_of(_buildings.begin(), _buildings.end(),
                     [oldTeam](const Ref<Building>& b) { return b && b->team == oldTeam; }))
        battle->UpdatePosition(oldTeam);

    if (CheckVictory()) {
        if (battle && CurrentMode() == EGameMode::BATTLE) battle->UpdatePosition(BuildingTeam::BLUE);
        EndTutorials();
        _gameFinished = true;
        if (RemoteConfigLoader::Get<RemoteConfigSettings>().crownCollection) building->TopUp();
        OnLevelComplete();
    } else if (CheckDefeat()) {
        EndTutorials();
        _gameFinished = true;
        OnLevelFailed();
    }
    if (_gameFinished) {
        EndTutorials();
        SetAllBuildingsCanUpdate(false);
    } else if (!RemoteConfigLoader::Get<FSDuringGameplayConfig>().IsEnabled) {
        AttemptShowCaptureInterstitial();
    }
}

int LevelManager::CountBuildings(BuildingTeam team) const {
    int n = 0;
    for (const auto& ref : _buildings)
        if (const Building* b = ref.Get(); b && !b->IsGolden() && b->team == team) ++n;
    return n;
}

bool LevelManager::CheckVictory() const {
    int p = 0, e = 0, g = 0, n = 0;
    for (const auto& ref : _buildings) {
        const Building* b = ref.Get();
        if (!b) continue;
        ++n;
        if (b->IsGolden()) {
            ++g;
            continue;
        }
        if (b->team == BuildingTeam::BLUE) ++p;
        if (IsEnemyTeam(b->team)) ++e;
    }
    if (RemoteConfigLoader::Get<FinishConditionFasterConfig>().IsEnabled ||
        CurrentMode() == EGameMode::BATTLE)
        return e == 0;
    return p >= n - g;
}

bool LevelManager::CheckDefeat() const {
    return CountBuildings(BuildingTeam::BLUE) == 0;
}

int LevelManager::CalculateStars(float totalTime, int buildingsLost) {
    const auto& c = RemoteConfigLoader::Get<ProgressionStarsConfig>();
    int stars = 0;
    stars += totalTime < c.maximumTimeForStar1;
    stars += totalTime < c.maximumTimeForStar2;
    stars += totalTime < c.maximumTimeForStar3;
    stars += buildingsLost <= c.maxNbBuildingsLostForStar1;
    stars += buildingsLost <= c.maxNbBuildingsLostForStar2;
    stars += buildingsLost <= c.maxNbBuildingsLostForStar3;
    return std::min(stars, 3);
}

void LevelManager::OnLevelComplete() {
    if (RemoteConfigLoader::Get<ProgressionStarsConfig>().enabled) {
        _lastStars = CalculateStars(_totalTime, _nbBuildingsLost);
#ifdef LF_HAS_STARS_DATA
        ProgressionStarsData::SetStarsForLevel(LevelNumber, _lastStars);
#endif
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->StopSong(!Tamber::IsInterstitialAvailable());
    const EGameMode mode = CurrentMode();
    if (mode == EGameMode::CAMPAIGN || mode == EGameMode::BATTLE) {
        ZUManager::TrackGameEnd(true, CurrentLevelProgress());
        FoldInactivity();
        StopTimers();
        if (GameManager* gm = GameManager::Instance()) gm->OnLevelCompleted();
        TellFastForward();
        const auto& settings = RemoteConfigLoader::Get<RemoteConfigSettings>();
        if (settings.crownCollection || settings.prolongedWin) {
            if (Cursor* c = cursor.Get()) {
                c->UnsubFromInput();
                c->gameObject().SetActive(false);
            }
            if (settings.crownCollection)
                if (HudUi* hud = HudUi::Instance()) hud->ShowLevelComplete(true);
            // The crown collection wait and the prolonged win are end sequences; they arrive with that
            // feature and end, like the plain win, on the level-complete screen.
        }
        ShowLevelCompleteScreen();
    } else if (mode == EGameMode::DAILY_CHALLENGE) {
        FoldInactivity();
        StopTimers();
        if (DailyChallengesManager* daily = DailyChallengesManager::Instance()) daily->CompleteChallenge();
    }
    LevelCompleted.Invoke();
}

void LevelManager::ShowLevelCompleteScreen() {}  // the result screens fill this in; nothing to show yet

// ---- in-level offers and boosts (that feature fills these in) -----------------------------------------

std::vector<Coin*> LevelManager::AddCoinLine() {
    std::vector<Coin*> made;
    if (const GameManager* gm = GameManager::Instance(); gm && gm->IsTutorial()) return made;
    Building* a = GetRandomBuilding();
    if (!a) return made;
    Building* b = ExtensionMethodsList::GetRandomValue(a->GetBuildingsInReach()).Get();
    if (!b || !coinPrefab) return made;

    // The line keeps 2 clear of each building, at coin height.
    Vector3 p = a->position(), q = b->position();
    p.y = q.y = 0.5f;
    const Vector3 pq = q - p;
    const float len = glm::length(pq);
    if (len < 1e-5f) return made;
    const Vector3 start = p + pq / len * 2.0f;
    const Vector3 qs = start - q;
    const float qsLen = glm::length(qs);
    const Vector3 end = qsLen < 1e-5f ? q : q + qs / qsLen * 2.0f;
    const int n = static_cast<int>(glm::length(end - start) + 0.5f);
    for (int i = 0; i <= n; ++i) {
        const float f = n == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(n);
        GameObject* go = Instantiate(coinPrefab, start + (end - start) * f, Quaternion(1, 0, 0, 0));
        Coin* coin = go ? go->GetComponent<Coin>() : nullptr;
        if (!coin) {
            Log::Error("LevelManager: the coin template has no Coin");
            if (go) GameObject::Destroy(go);
            break;
        }
        coin->lineCoin = true;
        coin->GrowIn();
        ++_coinsToCollect;
        made.push_back(coin);
    }
    // Player units already on their way now need their colliders too.
    if (_coinsToCollect > 0)
        for (Avatar* unit : GameObject::FindObjectsOfType<Avatar>())
            if (unit->alive && unit->team() == BuildingTeam::BLUE)
                if (Collider* c = unit->col.Get()) c->SetEnabled(true);
    return made;
}

void LevelManager::OnCoinCollected(Coin* coin) {
    if (coin && coin->lineCoin && _coinsToCollect > 0) {
        --_coinsToCollect;
        // The last one is taken: the units on their way leave the physics world again.
        if (_coinsToCollect == 0)
            for (Avatar* unit : GameObject::FindObjectsOfType<Avatar>())
                if (Collider* c = unit->col.Get()) c->SetEnabled(false);
    }
    CoinCollected.Invoke(coin);
}

bool LevelManager::UnitsCollectCoins() {
    const LevelManager* lm = Instance();
    return lm && lm->_coinsToCollect > 0;
}

void LevelManager::CheckForIngameAds() {}               // does nothing in this build
void LevelManager::AttemptShowCaptureInterstitial() {}  // does nothing in this build
void LevelManager::TryShowFreezeOffer() {}              // does nothing in this build

Routine LevelManager::IStartPowerUp() {
    co_return;
}  // does nothing in this build
Routine LevelManager::IStartFloors() {
    co_return;
}  // does nothing in this build

void LevelManager::OnLevelFailed() {
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->StopSong(true);
        audio->PlayLoss();
    }
    ZUManager::TrackGameEnd(false, CurrentLevelProgress());
    FoldInactivity();
    StopTimers();
    TellFastForward();
    const EGameMode mode = CurrentMode();
    if (mode == EGameMode::CAMPAIGN || mode == EGameMode::BATTLE)
        if (GameManager* gm = GameManager::Instance()) gm->OnLevelFailed();
    LevelFailed.Invoke();
}

void LevelManager::EndTutorials() {
    if (Tutorial* t = tutorial.Get()) t->EndTutorial();
    if (Onboarding* o = onboarding.Get()) o->EndOnboarding();
}

// ---- golden tower, power-ups, offers -------------------------------------------------------------------

void LevelManager::OnGoldenTowerActivated(const Prefab& effect) {
    _usedGoldenTower = true;
    _goldenTowerBoostTimeLeft = RemoteConfigLoader::Get<GoldenTowerConfig>().BoostDuration;
    _goldenTowerNextHapticTime = 0;
    for (auto& ref : _buildings)
        if (Building* b = ref.Get(); b && b->team == BuildingTeam::BLUE) b->ActivateGoldenTowerBoost(effect);
    GoldenBoostStarted.Invoke();
}

void LevelManager::FreezeOpponentBuildings() {
    _usedFreeze = true;
    for (auto& ref : _buildings) {
        Building* b = ref.Get();
        if (!b) continue;
        if (b->team == BuildingTeam::BLUE)
            b->TopUp();
        else
            b->SetFreeze(true, Building::FreezeOrigin::POWER_UP);
    }
}

void LevelManager::UnfreezeBuildings() {
    for (auto& ref : _buildings)
        if (Building* b = ref.Get()) b->SetFreeze(false, Building::FreezeOrigin::POWER_UP);
}

void LevelManager::ResetCaptureInterstitialTime() {
    lastCaptureInterstitialTime = Clock::Now();
}

void LevelManager::OnPowerUpTutorialShowed() {
    for (auto& ref : bots)
        if (Bot* bot = ref.Get()) bot->Stop();
    SetAllBuildingsCanUpdate(false);
}

void LevelManager::OnPowerUpTutorialComplete() {
    for (auto& ref : bots)
        if (Bot* bot = ref.Get()) bot->Init();
    SetAllBuildingsCanUpdate(true);
}

void LevelManager::NotifyLinked(Building* from, Building* to) {
    BuildingLinked.Invoke(from, to);
}
void LevelManager::NotifyUnlinked(Building* from, Building* to) {
    BuildingUnlinked.Invoke(from, to);
}

// ---- timers --------------------------------------------------------------------------------------------

void LevelManager::StartActivityTimer() {
    StopActivityTimer();
    _activityTimerCoroutine = StartRoutine(IActivityTimer());
}

void LevelManager::StopActivityTimer() {
    StopRoutine(_activityTimerCoroutine);
}

Routine LevelManager::IActivityTimer() {
    double last = Time::unscaledTime();
    for (;;) {
        co_await Wait(0.1);
        const double now = Time::unscaledTime();
        const auto step = static_cast<float>(now - last);
        last = now;
        _totalTime += step;
        if (!GameManager::IsNormalSpeed()) _ffTime += step;
    }
}

void LevelManager::StartInactivityTimer() {
    StopRoutine(_inactivityTimerCoroutine);
    _inactivityTimerCoroutine = StartRoutine(IInactivityTimer());
}

void LevelManager::StopInactivityTimer() {
    StopRoutine(_inactivityTimerCoroutine);
    FoldInactivity();
}

Routine LevelManager::IInactivityTimer() {
    co_await Wait(_inactivityTimeStep);
    for (;;) {
        _currentInactivityTime += Time::unscaledDeltaTime();
        co_await NextFrame();
    }
}

void LevelManager::FoldInactivity() {
    _totalInactivityTime += _currentInactivityTime;
    _currentInactivityTime = 0;
}

void LevelManager::StopTimers() {
    StopRoutine(_inactivityTimerCoroutine);
    StopActivityTimer();
}

}  // namespace lf
