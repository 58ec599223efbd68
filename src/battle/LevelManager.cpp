/*
 * Runs one level from scene start to its outcome. Buildings and bots register themselves, a press
 * on play starts them and resets the counters, and from then on a change of a building's owner is
 * judged for victory, defeat or an interstitial. LateUpdate refreshes the team totals that the
 * history, the domination share and the offers read. Both endings close the history, fill an
 * outcome snapshot and announce it phase by phase, so listeners do the follow-up work in a fixed
 * order. Registered objects are held through Refs that can turn empty, which is why loops test
 * them, and callbacks hold a Ref to the level instead of a bare pointer.
 */
#include "battle/LevelManager.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "battle/Avatar.h"
#include "battle/BattleClock.h"
#include "battle/BattlePrefabs.h"
#include "battle/Building.h"
#include "battle/Coin.h"
#include "battle/Cursor.h"
#include "battle/GameCamera.h"
#include "battle/LevelBot.h"
#include "platform/Assert.h"
#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Presentation.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "services/AudioManager.h"
#include "services/Tuning.h"
#include "services/ZUManager.h"
#include "services/tuning/FSDuringGameplayConfig.h"
#include "services/tuning/FinishConditionFasterConfig.h"
#include "services/tuning/GoldenTowerConfig.h"
#include "services/tuning/IncrementalConfig.h"
#include "services/tuning/MultiplyArmyConfig.h"
#include "services/tuning/ProgressionStarsConfig.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "util/ExtensionMethodsList.h"

namespace lf {

namespace {
// One slot per team value NONE..YELLOW.
constexpr size_t kTeamSlots = 5;
// Team sums are made in 64 bits and pinned here on the way back to int: two buildings of
// 2,000,000,000 give 4,000,000,000, which comes out as 2,147,483,647 instead of wrapping to a
// negative score.
int SaturatedTotal(int64_t total) {
    return static_cast<int>(std::clamp<int64_t>(total, INT_MIN, INT_MAX));
}
}  // namespace

LevelManager::LevelManager() {
    _buildings.reserve(10);
    bots.reserve(4);
    coinPrefab = BattlePrefabs::CoinTemplate();
    // GetPlayerDominationPercentage reads the BLUE entry with at(), so that key must exist before
    // the first totals are made. RecomputeTeamScores only zeroes entries and never erases them,
    // which keeps it there.
    for (BuildingTeam t : {BuildingTeam::BLUE, BuildingTeam::GREEN, BuildingTeam::YELLOW, BuildingTeam::RED})
        scoreMapping[t] = 0;
    // The NONE entry is also the fallback of GetAvatarCustomization for a team without its own
    // look, so it must stay in the map. BLUE has no entry here and uses it until one is added.
    avatarCustomizationMap[BuildingTeam::NONE] = {"head_bear", "body_plain", "sword_simple", "shield_wood"};
    avatarCustomizationMap[BuildingTeam::RED] = {"head_chicken", "body_plain", "sword_simple", "shield_wood"};
    avatarCustomizationMap[BuildingTeam::GREEN] = {"head_mouse", "body_plain", "sword_simple", "shield_wood"};
    avatarCustomizationMap[BuildingTeam::YELLOW] = {"head_cat", "body_plain", "sword_simple", "shield_wood"};
}

// ---- lifecycle -----------------------------------------------------------------------------------------

void LevelManager::Awake() {
    if (LineRenderer* debug = debugLineRenderer.Get()) debug->SetEnabled(false);
    // Raised in Awake, ahead of this level's own Start, so a listener can still fill in the
    // context and subscribe to events before Init reads them.
    Created.Invoke(this);
}

void LevelManager::OnDestroySpecific() {
    // A level that goes while paused gives the time back: the next scene must not start frozen.
    if (_pauseCount > 0) {
        // Nested pauses are dropped in one go and the time scale saved by the outermost Pause is
        // restored directly. Resumed is not raised on this path.
        _pauseCount = 0;
        Time::SetTimeScale(_previousDisconnectedTimeScale);
    }
}

void LevelManager::Start() {
    if (requireGameManager) {
        // A level scene opened by itself: the game flow may take it over (it records the level and loads
        // its own scene); then this one does not initialise.
        StartedAlone.Invoke(this);
        // Read only after the event, because a listener may set it while the event runs.
        if (_abandoned) return;
    }
    Init();
}

void LevelManager::Init() {
    // References set beforehand win; the scene is searched only for the ones left empty.
    if (!cursor) cursor = GameObject::FindObjectOfType<Cursor>();
    if (!gameCamera) gameCamera = GameObject::FindObjectOfType<GameCamera>();
    if (Cursor* c = cursor.Get()) c->Init(this);
    if (!context.isTutorial) Tamber::ShowBanner();
    StartRoutine(IDelayedInit());
}

Routine LevelManager::IDelayedInit() {
    // AddCoinLine draws from the registry, which buildings fill from their own Start, so the wait
    // gives them time to register.
    co_await NextFrame();
    co_await NextFrame();
    if (RemoteConfigLoader::Get<RemoteConfigSettings>().coinsOnLevels) AddCoinLine();
    if (context.mode == EGameMode::DAILY_CHALLENGE && bossPrefab) Instantiate(bossPrefab);
}

// ---- registry ------------------------------------------------------------------------------------------

void LevelManager::AddBuilding(Building* building) {
    LF_ASSERT(building, "AddBuilding needs a building: call it from Building::Start");
    if (!building) return;
    // Call once per building: there is no duplicate check, and a second entry would count its
    // score twice and judge each of its captures twice.
    _buildings.push_back(building);
    // The handlers keep a Ref, so an event raised after the level is gone finds null and does
    // nothing.
    Ref<LevelManager> self = this;
    _captureSubscriptions.push_back(
        building->OnCaptured.Add([self](Building* b, BuildingTeam old, Building* from) {
            if (LevelManager* lm = self.Get()) lm->OnBuildingCaptured(b, old, from);
        }));
    _neutralSubscriptions.push_back(building->OnNeutralized.Add([self](Building* b, BuildingTeam old) {
        if (LevelManager* lm = self.Get()) lm->OnBuildingNeutralized(b, old);
    }));

    // FrameBuilding only ever pulls the camera back, so framing the buildings one at a time still
    // ends in a pose that suits them all. The scene search covers a building that registers before
    // Init has found the camera.
    if (GameCamera* cam = gameCamera ? gameCamera.Get() : GameObject::FindObjectOfType<GameCamera>())
        cam->FrameBuilding(building);
    BuildingRegistered.Invoke(building);
}

// Only stores the bot. OnPlayPressed and ReleasePlay start the registered ones, so a bot added
// after play began stays idle until the next ReleasePlay, unless its own code starts it.
void LevelManager::AddBot(LevelBot* bot) {
    LF_ASSERT(bot, "AddBot needs a bot: call it from the bot's Start");
    if (bot) bots.push_back(bot);
}

// Returns the first match in registration order, or null when no live building has the id.
Building* LevelManager::GetBuildingByID(int buildingId) const {
    for (const auto& ref : _buildings)
        if (Building* b = ref.Get(); b && b->id == buildingId) return b;
    return nullptr;
}

Building* LevelManager::GetRandomBuilding() const {
    return GetRandomBuilding(nullptr);
}

// Empty Refs and the excluded building are left out before the draw, so the pick is uniform over
// the rest: with three buildings and one excluded, Range(0, 2) picks index 0 or 1. Null when
// nothing is left.
Building* LevelManager::GetRandomBuilding(const Building* exclude) const {
    std::vector<Building*> pool;
    for (const auto& ref : _buildings)
        if (Building* b = ref.Get(); b && b != exclude) pool.push_back(b);
    if (pool.empty()) return nullptr;
    return pool[static_cast<size_t>(Random::Range(0, static_cast<int>(pool.size())))];
}

// The same draw narrowed to one team. It is null when the excluded building is the only one that
// team owns, so callers need to check.
Building* LevelManager::GetRandomBuilding(BuildingTeam team, const Building* exclude) const {
    std::vector<Building*> pool;
    for (const auto& ref : _buildings)
        if (Building* b = ref.Get(); b && b != exclude && b->team == team) pool.push_back(b);
    if (pool.empty()) return nullptr;
    return pool[static_cast<size_t>(Random::Range(0, static_cast<int>(pool.size())))];
}

// No random draw is made: the answer is the team of the first enemy-owned building in registration
// order, and it stays the same until ownership changes. NONE means no enemy holds a building.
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
    // Stored before the armed step is looked at, because that step starts play later and passes
    // this stored choice back in.
    powerUpPlayerBuildings = shouldPowerUpBuildings;
    if (contextualAction) {
        // Run from a copy: the armed function clears contextualAction while it is running, and
        // calling the member directly would destroy the function in the middle of its own call.
        auto action = contextualAction;
        action();
        return;
    }
    // Both clocks start together: the freeze offer waits 30 seconds from startTime, and the first
    // capture interstitial 75 seconds from the other.
    startTime = lastCaptureInterstitialTime = Clock::Now();
    // The timer adds its first step only after a 0.1 second wait, so the reset of _totalTime
    // further down loses nothing.
    StartActivityTimer();
    if (RemoteConfigLoader::Get<IncrementalConfig>().enabled) StartRoutine(IStartFloors(context.startFloors));
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayLevelSong(context.mode);
    // The start power-up (paid by a video); the start-floor upgrade is above.
    if (shouldPowerUpBuildings) StartRoutine(IStartPowerUp());

    for (auto& ref : bots)
        if (LevelBot* bot = ref.Get()) bot->Init();
    for (auto& ref : _buildings)
        if (Building* b = ref.Get()) b->Init();

    // These two phases run before the counters are cleared, so anything their listeners count is
    // wiped. Listeners whose effects must show in the outcome belong in the two later phases.
    PlayStarted.InvokePhase(PlayStartPhase::PowerUps, this);
    PlayStarted.InvokePhase(PlayStartPhase::Tutorials, this);
    ZUManager::TrackGameStart(context.levelProgress);

    // The counters start from zero before the hazards and the connection watch take the level.
    _nbBuildingsLost = 0;
    _connectionsCount = 0;
    _cutsCount = 0;
    _usedFreeze = _usedGoldenTower = _usedPower = _usedFastForward = false;
    _totalInactivityTime = _totalTime = _ffTime = _currentInactivityTime = 0;
    history.Reset();
    _playClock = 0;
    // Totals are refreshed first so that the history's sample at time zero holds the opening
    // scores and not those of the last frame.
    RecomputeTeamScores();
    history.Sample(0, scoreMapping);
    PlayStarted.InvokePhase(PlayStartPhase::Hazards, this);
    PlayStarted.InvokePhase(PlayStartPhase::ConnectionWatch, this);
    // Set after all four phases: until then LateUpdate records no further history and runs no ad
    // clock, and ShouldOfferFreeze answers false.
    _playStarted = true;
    // Last, so the units come after everything play start made, as units built in play would.
    for (auto& ref : _buildings)
        if (ref.Get()) {
            // One call serves the whole map. The loop only looks for a live building, so a level
            // without one prewarms nothing.
            AvatarLanes::Prewarm(PrewarmUnitCount());
            break;
        }
}

// Estimates the units in play as buildings x links per building x units per link x army
// multiplier. The product is made in 64 bits and capped at kPrewarmMaxUnits, so a large multiplier
// can neither overflow nor build an unbounded pool.
int LevelManager::PrewarmUnitCount() const {
    const int perTick = RemoteConfigLoader::Get<MultiplyArmyConfig>().SafeMultiplier();
    const int64_t count =
        static_cast<int64_t>(_buildings.size()) * kPrewarmLinksPerBuilding * kPrewarmUnitsPerLink * perTick;
    return static_cast<int>(std::min<int64_t>(count, kPrewarmMaxUnits));
}

// The start-floor upgrade: a second after the start, the player's buildings grow their floors one at a
// time, with a light pulse each.
Routine LevelManager::IStartFloors(int floors) {
    co_await Wait(1.0);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayPowerUp();
    // Ownership is read anew on each pass, so a building taken between two pulses gets the
    // remaining floors and a lost one stops growing. Three floors make three pulses 0.1 to 0.2
    // seconds apart; zero or less grows nothing.
    for (int n = floors; n > 0; --n) {
        for (auto& ref : _buildings)
            if (Building* b = ref.Get(); b && b->team == BuildingTeam::BLUE) b->GrowStartSize(1);
        Haptics::Light();
        co_await Wait(Random::Range(0.1f, 0.2f));
    }
}

void LevelManager::NotifyLevelBuilt() {
    // Only the first call counts, since zero stands for "not built yet"; later calls cannot push
    // LevelReady back.
    if (_builtFrame == 0) _builtFrame = Time::frameCount();
}

void LevelManager::Update() {
    // What the loader made in a frame starts (and registers) at the start of the next one: from that
    // frame's update on, the level is complete.
    if (_levelReady || _builtFrame == 0 || Time::frameCount() <= _builtFrame) return;
    // A level built in frame 12 is turned away above during that frame and raises LevelReady in
    // the first update after it, once.
    _levelReady = true;
    LevelReady.Invoke();
}

// Puts a step between the play button and the start of play. The next OnPlayPressed runs the step
// instead of starting, and the step starts play by calling the function it is handed. An empty
// action disarms.
void LevelManager::ArmContextualAction(std::function<void(std::function<void()> startPlay)> action) {
    if (!action) {
        contextualAction = nullptr;
        return;
    }
    Ref<LevelManager> self = this;
    contextualAction = [self, action = std::move(action)] {
        LevelManager* lm = self.Get();
        if (!lm) return;
        // Disarm before the step runs: its callback starts play, which must not find it armed.
        lm->contextualAction = nullptr;
        // The step may keep this function and call it much later, so it looks the level up again
        // through the Ref. The power-up choice is the one saved from the original press.
        action([self] {
            if (LevelManager* l = self.Get()) l->OnPlayPressed(l->powerUpPlayerBuildings);
        });
    };
}

void LevelManager::Pause() {
    // Pauses nest, and only the outermost one saves the time scale; an inner one would save the 0
    // already set, and Resume would then restore a frozen game. After Pause, Pause, Resume time
    // still stands; the second Resume starts it.
    if (_pauseCount++ > 0) return;
    _previousDisconnectedTimeScale = Time::timeScale();
    Time::SetTimeScale(0);
    Paused.Invoke();
}

void LevelManager::Resume() {
    LF_ASSERT(_pauseCount > 0, "Resume without a matching Pause: every Pause is answered by one Resume");
    // Keeps the count from dropping to -1. From there the next Pause would stop time and bring the
    // count to 0, and its own Resume would then be ignored here, leaving the game frozen.
    if (_pauseCount == 0) return;
    if (--_pauseCount > 0) return;
    Time::SetTimeScale(_previousDisconnectedTimeScale);
    Resumed.Invoke();
}

// Holds the bots, the buildings and the player's input while the time scale is left alone, so
// timers and animations go on. Unlike Pause it keeps no count: one ReleasePlay ends any number of
// holds.
void LevelManager::HoldPlay() {
    for (auto& ref : bots)
        if (LevelBot* bot = ref.Get()) bot->Stop();
    SetAllBuildingsCanUpdate(false);
    if (Cursor* c = cursor.Get()) c->canInput = false;
}

void LevelManager::ReleasePlay() {
    // Init replaces a bot's routine, so bots start over here and do not continue from where Stop
    // caught them.
    for (auto& ref : bots)
        if (LevelBot* bot = ref.Get()) bot->Init();
    SetAllBuildingsCanUpdate(true);
    if (Cursor* c = cursor.Get()) c->canInput = true;
}

void LevelManager::SetAllBuildingsCanUpdate(bool canUpdate) {
    for (auto& ref : _buildings)
        if (Building* b = ref.Get()) b->CanUpdate = canUpdate;
}

void LevelManager::ClearAllBuildingsInRangeCache() {
    for (auto& ref : _buildings)
        if (Building* b = ref.Get()) b->ClearBuildingsInRangeCache();
}

// A share from 0 to 1, with neutral buildings left out of the total: 30 of 120 gives 0.25. The
// total is summed afresh and written to allBuildingsScore, while the team's part is the value
// RecomputeTeamScores last stored.
float LevelManager::GetTeamNormalizedScore(BuildingTeam team) {
    int64_t all = 0;
    for (auto& ref : _buildings)
        if (const Building* b = ref.Get(); b && b->team != BuildingTeam::NONE) all += b->Score();
    allBuildingsScore = SaturatedTotal(all);
    // With no scoring building there is nothing to divide by, so every team's share is 0.
    if (allBuildingsScore == 0) return 0;
    auto it = scoreMapping.find(team);
    const int teamScore = it == scoreMapping.end() ? 0 : it->second;
    return static_cast<float>(teamScore) / static_cast<float>(allBuildingsScore);
}

// The player's share in percent, from 0 to 100, made only from the stored totals, so it is as
// recent as the last RecomputeTeamScores. A BLUE score of 30 out of 120 gives 25.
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
        // Scaled by the game speed: at a speed of 2, a boost of 10 is used up in 5 seconds of
        // frame time.
        _goldenTowerBoostTimeLeft -= Time::deltaTime() * BattleClock::GameSpeed();
        if (_goldenTowerBoostTimeLeft <= 0) {
            _goldenTowerBoostTimeLeft = 0;
            // Goes over the buildings of all teams, because one that was boosted as the player's
            // may have been captured since.
            for (auto& ref : _buildings)
                if (Building* b = ref.Get()) b->DeactivateGoldenBoost();
            GoldenBoostEnded.Invoke();
        }
        // Counts plain frame time, so the pulses stay a little over a quarter of a second apart
        // however fast the boost itself runs down.
        _goldenTowerNextHapticTime += Time::deltaTime();
        if (_goldenTowerNextHapticTime > 0.25f) {
            _goldenTowerNextHapticTime = 0;
            Haptics::Soft();
        }
    }

    // Team totals, kept every frame: the HUD's share bar, the domination share and the simulator read them.
    RecomputeTeamScores();
    TeamScoresUpdated.Invoke(scoreMapping, allBuildingsScore);
    if (_playStarted && !_gameFinished) {
        // Advances with scaled frame time and therefore stands still during Pause, so the history
        // has no flat stretch for a pause.
        _playClock += Time::deltaTime();
        history.Sample(_playClock, scoreMapping);
    }

    if (!cameraAnimated) {
        // The flight ends at the pose the camera has at this call, so the pulling back done by
        // AddBuilding has to come first. The flag keeps later frames from starting the flight
        // again.
        cameraAnimated = true;
        if (GameCamera* cam = gameCamera.Get()) cam->AnimateIntoPos(context.cameraHandOver.get());
    }

    // Timed in-level interstitials.
    if (_playStarted && !_gameFinished && RemoteConfigLoader::Get<FSDuringGameplayConfig>().IsEnabled) {
        // The time keeps adding up while no interstitial is available.
        timeSinceLastAd += Time::deltaTime();
        if (TimedInterstitialDue()) {
            // Set before the request, so neither kind of in-level interstitial can be asked for
            // again until the closing callback clears it.
            willShowCaptureInterstitial = true;
            timeSinceLastAd = 0;
            ShowGameplayInterstitial("timed_gameplay_interstitial");
        }
    }
}

// ---- start boosts and in-level interstitials ------------------------------------------------------

Routine LevelManager::IStartPowerUp() {
    // The boost is given first and the video follows 1.5 seconds later; the callback takes the
    // boost away again if the video was not completed.
    co_await Wait(1);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayPowerUp();
    for (auto& ref : _buildings)
        if (Building* b = ref.Get(); b && b->team == BuildingTeam::BLUE)
            b->SetPowerUp(powerUpPlayerBuildings);
    co_await Wait(1.5);
    AudioManager* audio = AudioManager::Instance();
    if (audio) audio->HoldMusicSilent();
    Ref<LevelManager> self = this;
    Ref<AudioManager> audioRef = audio;
    Tamber::ShowRewardedVideo(
        [self, audioRef](bool completed) {
            // Released before the level is checked: the hold on the music must end even when the
            // level was destroyed while the video ran.
            if (AudioManager* a = audioRef.Get()) a->ReleaseMusicSilent();
            LevelManager* lm = self.Get();
            if (!lm) return;
            // Restarts the 75 second wait, so a capture right after the video does not bring an
            // interstitial.
            lm->lastCaptureInterstitialTime = Clock::Now();
            if (completed) return;
            // Not watched to the end: the boost is taken back.
            lm->powerUpPlayerBuildings = false;
            for (auto& ref : lm->_buildings)
                if (Building* b = ref.Get(); b && b->team == BuildingTeam::BLUE) b->SetPowerUp(false);
        },
        "home_mfzs");
}

// A failed condition leaves timeSinceLastAd running, so the ad comes in the first frame where all
// of them hold. With 60 seconds between ads and one available only at 75, it shows at 75.
bool LevelManager::TimedInterstitialDue() const {
    const auto& cfg = RemoteConfigLoader::Get<FSDuringGameplayConfig>();
    return cfg.IsEnabled && timeSinceLastAd >= cfg.SecondsBetweenAds && Tamber::IsInterstitialAvailable() &&
           !freezeOfferShowing && !willShowCaptureInterstitial &&
           context.levelProgress >= cfg.DontShowAdBeforeLevel;
}

// Capture interstitials are used only while the timed ones are switched off. The share must lie
// strictly between 10 and 90, so a nearly decided battle is not interrupted, and exactly 10 or 90
// gives no ad.
bool LevelManager::CaptureInterstitialDue() const {
    if (RemoteConfigLoader::Get<FSDuringGameplayConfig>().IsEnabled) return false;
    const float d = GetPlayerDominationPercentage();
    return d > 10 && d < 90 && Tamber::IsInterstitialAvailable() && !freezeOfferShowing &&
           TimeElapsedSince(lastCaptureInterstitialTime) >= 75 && !willShowCaptureInterstitial &&
           !context.isTutorial;
}

// Callers set willShowCaptureInterstitial first; the closing callback here clears it and restarts
// the capture wait. If that callback never came, no further in-level interstitial would be due.
void LevelManager::ShowGameplayInterstitial(const std::string& tag) {
    AudioManager* audio = AudioManager::Instance();
    if (audio) audio->HoldMusicSilent();
    ++_gameplayInterstitials;
    Ref<LevelManager> self = this;
    Ref<AudioManager> audioRef = audio;
    Tamber::ShowInterstitial(
        [self, audioRef] {
            if (AudioManager* a = audioRef.Get()) a->ReleaseMusicSilent();
            if (LevelManager* lm = self.Get()) {
                lm->lastCaptureInterstitialTime = Clock::Now();
                lm->willShowCaptureInterstitial = false;
            }
        },
        false, tag);
}

// ---- captures and the end ------------------------------------------------------------------------------

void LevelManager::OnBuildingCaptured(Building* building, BuildingTeam oldTeam, Building* fromBuilding) {
    LF_ASSERT(building, "a capture names the captured building");
    if (!building) return;
    // Listeners hear of the capture first: battle mode's reactions and placings, the freeze offer.
    BuildingCaptured.Invoke(building, oldTeam, fromBuilding);
    AudioManager* audio = AudioManager::Instance();
    // Tested before the new owner, so a building taken from the player counts as lost whoever took
    // it. These losses feed the star rating.
    if (oldTeam == BuildingTeam::BLUE) {
        if (audio) audio->PlayBuildingLost();
        ++_nbBuildingsLost;
    } else if (building->team == BuildingTeam::BLUE) {
        if (audio) audio->PlayBuildingGained();
        // A building won while the freeze power-up held it must work for its new owner. Only the
        // POWER_UP origin is lifted here.
        building->SetFreeze(false, Building::FreezeOrigin::POWER_UP);
    }

    // The start power-up follows ownership: a building the player takes gains it while the boost
    // is active, and one that goes to another team loses it.
    building->SetPowerUp(powerUpPlayerBuildings ? building->team == BuildingTeam::BLUE : false);
    JudgeChangeOfHands(building);
}

// A neutralized building has no owner to keep a power-up for. It adds nothing to _nbBuildingsLost,
// even if it was the player's, but it is judged like a capture: losing the last building this way
// is a defeat.
void LevelManager::OnBuildingNeutralized(Building* building, BuildingTeam oldTeam) {
    if (!building) return;
    BuildingNeutralized.Invoke(building, oldTeam);
    building->SetPowerUp(false);
    JudgeChangeOfHands(building);
}

void LevelManager::JudgeChangeOfHands(Building* building) {
    // A level ends once. Units still on their way can change owners afterwards, and those changes
    // must not alter the history or the result.
    if (_gameFinished) return;
    // Counted before the verdict, so the deciding capture is in the history when the ending closes
    // it.
    history.CountCapture(building->team);
    // Victory is tested first and wins when both hold, for example when the player's last building
    // turns neutral under the rule that only asks for no enemy buildings.
    if (CheckVictory()) {
        // Set before the ending runs, so a listener that makes another building change hands finds
        // the level already decided and does not end it twice.
        _gameFinished = true;
        // The crown shows on the building the player took (a win by a neutralized building has none).
        if (RemoteConfigLoader::Get<RemoteConfigSettings>().crownCollection &&
            building->team == BuildingTeam::BLUE)
            building->TopUp();
        OnLevelComplete();
    } else if (CheckDefeat()) {
        _gameFinished = true;
        OnLevelFailed();
    }
    if (_gameFinished) {
        // Buildings stop only after the ending has been announced, so the listeners of all end
        // phases still find them active.
        SetAllBuildingsCanUpdate(false);
    } else if (CaptureInterstitialDue()) {
        willShowCaptureInterstitial = true;
        ShowGameplayInterstitial("capture_interstitial");
    }
}

// The offer is for a player who is behind: at least 30 seconds into play and with a share of at
// most 25, so 30 points out of 120 still qualifies. This only asks; whoever shows the offer has to
// set showedFreeze to keep it to one per level.
bool LevelManager::ShouldOfferFreeze() const {
    if (showedFreeze || !_playStarted || _gameFinished) return false;
    if (context.mode == EGameMode::BATTLE) return false;
    if (context.mode == EGameMode::DAILY_CHALLENGE &&
        !RemoteConfigLoader::Get<RemoteConfigSettings>().dailyChallengeAllowFreezeRv)
        return false;
    if (TimeElapsedSince(startTime) < 30) return false;
    if (GetPlayerDominationPercentage() > 25) return false;
    return Tamber::IsRewardedVideoAvailable();
}

void LevelManager::RecomputeTeamScores() {
    // Summed wide and pinned to int's range: many buildings near the top score must not overflow.
    for (auto& [team, score] : scoreMapping) score = 0;
    // Sums by team value in a small array, so the map is touched once per team and not once per
    // building.
    std::array<int64_t, kTeamSlots> totals{};
    // Marks teams that own a building, so the write-back adds no map entry for a team that is not
    // in the level. The others keep the zero set above.
    std::array<bool, kTeamSlots> seen{};
    int64_t all = 0;
    for (auto& ref : _buildings) {
        const Building* b = ref.Get();
        if (!b || b->team == BuildingTeam::NONE) continue;
        const int s = b->Score();
        const auto slot = static_cast<size_t>(b->team);
        if (slot < kTeamSlots) {
            totals[slot] += s;
            seen[slot] = true;
        } else {
            // A team value outside the slots is added straight to the map, pinned after each
            // addition so the running sum stays within int.
            int& other = scoreMapping[b->team];
            other = SaturatedTotal(static_cast<int64_t>(other) + s);
        }
        all += s;
    }
    for (size_t slot = 0; slot < kTeamSlots; ++slot)
        if (seen[slot]) scoreMapping[static_cast<BuildingTeam>(slot)] = SaturatedTotal(totals[slot]);
    allBuildingsScore = SaturatedTotal(all);
}

// Golden buildings are left out, so holding one counts neither toward survival nor as a remaining
// building.
int LevelManager::CountBuildings(BuildingTeam team) const {
    int n = 0;
    for (const auto& ref : _buildings)
        if (const Building* b = ref.Get(); b && !b->IsGolden() && b->team == team) ++n;
    return n;
}

// Counts the player's, the enemies' and the golden buildings among those still alive. Golden ones
// are skipped before the team test, so who holds them has no effect on either rule.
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
    // Under this rule neutral buildings do not stand in the way: 3 of the player's and 2 neutral
    // is a win as soon as no enemy building is left.
    if (RemoteConfigLoader::Get<FinishConditionFasterConfig>().IsEnabled || context.mode == EGameMode::BATTLE)
        return e == 0;
    // Otherwise the player needs every building that is not golden: with 6 buildings, 1 of them
    // golden, that is 5, and a single neutral one keeps the level going.
    return p >= n - g;
}

// Only buildings count: units still on their way do not delay a defeat, and a golden building does
// not prevent it.
bool LevelManager::CheckDefeat() const {
    return CountBuildings(BuildingTeam::BLUE) == 0;
}

// Each of the six tests passed adds one star, and the sum is capped at 3. Beating two time limits
// and keeping within two loss limits makes 4, which is returned as 3. Times must be below their
// limit, while losses may equal theirs.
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

// Takes a snapshot of the counters, starting from a blank outcome. Later changes do not reach it,
// so the endings call it again once the inactivity time has been folded in.
void LevelManager::FillOutcome(LevelResult result) {
    _outcome = LevelOutcome{};
    _outcome.result = result;
    _outcome.mode = context.mode;
    _outcome.levelNumber = LevelNumber;
    _outcome.levelProgress = context.levelProgress;
    _outcome.isTutorial = context.isTutorial;
    _outcome.totalTime = _totalTime;
    _outcome.ffTime = _ffTime;
    _outcome.totalInactivityTime = _totalInactivityTime;
    _outcome.nbBuildingsLost = _nbBuildingsLost;
    // A lost level carries -1, which sets it apart from a win with 0 stars.
    _outcome.stars = result == LevelResult::Won ? _lastStars : -1;
    _outcome.connections = _connectionsCount;
    _outcome.cuts = _cutsCount;
    _outcome.usedFreeze = _usedFreeze;
    _outcome.usedGoldenTower = _usedGoldenTower;
    _outcome.usedPower = _usedPower;
    _outcome.usedFastForward = _usedFastForward;
}

void LevelManager::OnLevelComplete() {
    // Copied before any listener runs, so a change to the context during the phases cannot switch
    // the branch taken below.
    const EGameMode mode = context.mode;
    // The last totals date from before the deciding capture; the closing sample has to include it.
    RecomputeTeamScores();
    history.Close(_playClock, scoreMapping);
    if (RemoteConfigLoader::Get<ProgressionStarsConfig>().enabled)
        _lastStars = CalculateStars(_totalTime, _nbBuildingsLost);
    FillOutcome(LevelResult::Won);
    LevelEnded.InvokePhase(LevelEndPhase::Tutorials, _outcome);
    LevelEnded.InvokePhase(LevelEndPhase::Stars, _outcome);
    if (AudioManager* audio = AudioManager::Instance()) audio->StopSong(!Tamber::IsInterstitialAvailable());
    if (mode == EGameMode::CAMPAIGN || mode == EGameMode::BATTLE) {
        ZUManager::TrackGameEnd(true, context.levelProgress);
        FoldInactivity();
        StopTimers();
        // Filled a second time so that Progress and the later phases see the folded inactivity
        // time, which the Tutorials and Stars phases above did not.
        FillOutcome(LevelResult::Won);
        LevelEnded.InvokePhase(LevelEndPhase::Progress, _outcome);
        LevelEnded.InvokePhase(LevelEndPhase::FastForward, _outcome);
        const auto& settings = RemoteConfigLoader::Get<RemoteConfigSettings>();
        if (settings.crownCollection || settings.prolongedWin) {
            // The crown collection and the prolonged win play on without the player's input.
            if (Cursor* c = cursor.Get()) {
                c->UnsubFromInput();
                c->gameObject().SetActive(false);
            }
        }
        LevelEnded.InvokePhase(LevelEndPhase::Sequence, _outcome);
    } else if (mode == EGameMode::DAILY_CHALLENGE) {
        // The daily challenge takes the same closing steps but reports no game end to ZUManager
        // and skips the FastForward phase.
        FoldInactivity();
        StopTimers();
        FillOutcome(LevelResult::Won);
        LevelEnded.InvokePhase(LevelEndPhase::Progress, _outcome);
        LevelEnded.InvokePhase(LevelEndPhase::Sequence, _outcome);
    }
    // Comes last and in every mode, so observers hear of the end after the phases that act on it.
    LevelEnded.InvokePhase(LevelEndPhase::Observers, _outcome);
}

// ---- coins -------------------------------------------------------------------------------------------

std::vector<Coin*> LevelManager::AddCoinLine() {
    // Lays coins between a random building and a random one within its reach. Returns the coins
    // made, or an empty list when the level is a tutorial, there are no buildings, the first pick
    // reaches nothing or the template is missing; no second pick is tried.
    std::vector<Coin*> made;
    if (context.isTutorial) return made;
    Building* a = GetRandomBuilding();
    if (!a) return made;
    Building* b = ExtensionMethodsList::GetRandomValue(a->GetBuildingsInReach()).Get();
    if (!b || !coinPrefab) return made;

    // The line keeps 2 clear of each building, at coin height.
    Vector3 p = a->position(), q = b->position();
    // Both ends get the same height, so the distances below are measured along the ground even
    // between buildings at different heights.
    p.y = q.y = 0.5f;
    const Vector3 pq = q - p;
    const float len = glm::length(pq);
    // Two buildings at the same spot give no direction, and dividing by the length would fill the
    // positions with invalid numbers.
    if (len < 1e-5f) return made;
    // For buildings 10 apart, the start lies 2 from the first and the end 2 from the second, at 8.
    // The line is 6 long, n is 6, and seven coins stand at 2, 3 and so on up to 8.
    const Vector3 start = p + pq / len * 2.0f;
    const Vector3 qs = start - q;
    const float qsLen = glm::length(qs);
    const Vector3 end = qsLen < 1e-5f ? q : q + qs / qsLen * 2.0f;
    // Adding a half before the cut rounds to the nearest whole number, so the coins stand about 1
    // apart. Buildings 4 apart leave a line of length 0: n is 0, and the loop still lays one coin
    // at the start.
    const int n = static_cast<int>(glm::length(end - start) + 0.5f);
    for (int i = 0; i <= n; ++i) {
        const float f = n == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(n);
        GameObject* go = Instantiate(coinPrefab, start + (end - start) * f, Quaternion(1, 0, 0, 0));
        Coin* coin = go ? go->GetComponent<Coin>() : nullptr;
        // Each copy would lack the Coin too, so the loop stops here after removing the one just
        // made.
        if (!coin) {
            Log::Error("LevelManager: the coin template has no Coin");
            if (go) GameObject::Destroy(go);
            break;
        }
        // OnCoinCollected lowers the counter only for coins with this mark, so the mark and the
        // increment below belong together.
        coin->lineCoin = true;
        coin->GrowIn();
        ++_coinsToCollect;
        made.push_back(coin);
    }
    // Player units already on their way now need their colliders too.
    if (_coinsToCollect > 0)
        for (Avatar* unit : AvatarLanes::Get().Shown())
            if (unit->alive && unit->team() == BuildingTeam::BLUE) unit->SetCollectsCoins(true);
    return made;
}

void LevelManager::OnCoinCollected(Coin* coin) {
    // Coins from elsewhere are announced but not counted, and the test against zero keeps the
    // counter from going negative.
    if (coin && coin->lineCoin && _coinsToCollect > 0) {
        --_coinsToCollect;
        // The last one is taken: the units on their way leave the physics world again.
        if (_coinsToCollect == 0)
            for (Avatar* unit : AvatarLanes::Get().Shown()) unit->SetCollectsCoins(false);
    }
    CoinCollected.Invoke(coin);
}

// False when there is no level, when no line was laid and once its last coin is taken; only in
// between do the player's units need colliders.
bool LevelManager::UnitsCollectCoins() {
    const LevelManager* lm = Instance();
    return lm && lm->_coinsToCollect > 0;
}

// Follows the order of a win with these differences: there is no Stars phase, the game end is
// reported in every mode, and Progress comes after Sequence, for campaign and battle only.
void LevelManager::OnLevelFailed() {
    RecomputeTeamScores();
    history.Close(_playClock, scoreMapping);
    FillOutcome(LevelResult::Lost);
    LevelEnded.InvokePhase(LevelEndPhase::Tutorials, _outcome);
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->StopSong(true);
        audio->PlayLoss();
    }
    ZUManager::TrackGameEnd(false, context.levelProgress);
    // Folded before the second FillOutcome; the snapshot given to the Tutorials phase lacks the
    // idle time still pending.
    FoldInactivity();
    StopTimers();
    FillOutcome(LevelResult::Lost);
    LevelEnded.InvokePhase(LevelEndPhase::FastForward, _outcome);
    LevelEnded.InvokePhase(LevelEndPhase::Sequence, _outcome);
    const EGameMode mode = context.mode;
    if (mode == EGameMode::CAMPAIGN || mode == EGameMode::BATTLE)
        LevelEnded.InvokePhase(LevelEndPhase::Progress, _outcome);
    LevelEnded.InvokePhase(LevelEndPhase::Observers, _outcome);
}

// ---- golden tower, power-ups, offers -------------------------------------------------------------------

void LevelManager::OnGoldenTowerActivated(const Prefab& effect) {
    _usedGoldenTower = true;
    // A second activation sets the full duration again and does not add to what is left.
    _goldenTowerBoostTimeLeft = RemoteConfigLoader::Get<GoldenTowerConfig>().BoostDuration;
    _goldenTowerNextHapticTime = 0;
    // Only buildings the player owns at this moment are boosted here; one captured later gets
    // nothing from this loop.
    for (auto& ref : _buildings)
        if (Building* b = ref.Get(); b && b->team == BuildingTeam::BLUE) b->ActivateGoldenTowerBoost(effect);
    GoldenBoostStarted.Invoke();
}

void LevelManager::FreezeOpponentBuildings() {
    _usedFreeze = true;
    for (auto& ref : _buildings) {
        Building* b = ref.Get();
        if (!b) continue;
        if (b->team == BuildingTeam::BLUE) {
            b->TopUp();
        } else if (!b->_freezeOrigins.count(Building::FreezeOrigin::POWER_UP)) {
            b->SetFreeze(true, Building::FreezeOrigin::POWER_UP);
            _offerFrozen.push_back(ref);
        }
    }
}

void LevelManager::UnfreezeBuildings() {
    for (auto& ref : _offerFrozen)
        if (Building* b = ref.Get()) b->SetFreeze(false, Building::FreezeOrigin::POWER_UP);
    // Emptied so that a later freeze starts a new list and a second call to this method does
    // nothing.
    _offerFrozen.clear();
}

void LevelManager::ResetCaptureInterstitialTime() {
    lastCaptureInterstitialTime = Clock::Now();
}

void LevelManager::NotifyLinked(Building* from, Building* to) {
    BuildingLinked.Invoke(from, to);
}
void LevelManager::NotifyUnlinked(Building* from, Building* to) {
    BuildingUnlinked.Invoke(from, to);
}

// ---- timers --------------------------------------------------------------------------------------------

void LevelManager::StartActivityTimer() {
    // Stops the earlier routine first: two running together would add each step to _totalTime
    // twice.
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
        // Adds the time that really passed, not the nominal 0.1: a wait that ends after 0.13
        // seconds adds 0.13. Unscaled time keeps fast-forward from inflating the total.
        const auto step = static_cast<float>(now - last);
        last = now;
        _totalTime += step;
        // Fast-forward time is a part of _totalTime, not an addition to it. A whole step goes to
        // the speed found at its end.
        if (!BattleClock::IsNormalSpeed()) _ffTime += step;
    }
}

void LevelManager::StartInactivityTimer() {
    StopRoutine(_inactivityTimerCoroutine);
    _inactivityTimerCoroutine = StartRoutine(IInactivityTimer());
}

void LevelManager::StopInactivityTimer() {
    // Stopped before folding, so the routine cannot add to the stretch that has just been moved to
    // the total.
    StopRoutine(_inactivityTimerCoroutine);
    FoldInactivity();
}

Routine LevelManager::IInactivityTimer() {
    // The first _inactivityTimeStep of a quiet stretch is a grace period and is not counted; a
    // stretch that ends within it adds nothing.
    co_await Wait(_inactivityTimeStep);
    for (;;) {
        _currentInactivityTime += Time::unscaledDeltaTime();
        co_await NextFrame();
    }
}

// Moves the current idle stretch into the total and clears it, so a repeated call adds nothing
// twice.
void LevelManager::FoldInactivity() {
    _totalInactivityTime += _currentInactivityTime;
    _currentInactivityTime = 0;
}

// Does not fold the idle time, so the endings call FoldInactivity as well before they fill the
// final outcome.
void LevelManager::StopTimers() {
    StopRoutine(_inactivityTimerCoroutine);
    StopActivityTimer();
}

}  // namespace lf
