// The one controller of a loaded level: the registry of buildings and bots, the play start, per-team
// score totals, capture handling, victory and defeat, play-time and inactivity timers and the golden-tower
// boost clock. Reached as LevelManager::Instance().
//
// The battle knows nothing of the game around it. It announces what happens through the events below
// and offers commands; the game flow, the features and the screens subscribe. Where the order of the
// listeners matters (the play start, the end of a level), the event has phases, run in the order of
// their enumeration, each phase's listeners in the order they subscribed.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle/LevelContext.h"
#include "battle/LevelOutcome.h"
#include "battle/MatchHistory.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/PhasedEvent.h"
#include "platform/Prefab.h"
#include "platform/Routine.h"
#include "platform/Time.h"
#include "util/GameTypes.h"
#include "util/SingletonMB.h"

namespace lf {

class Building;
class Coin;
class Cursor;
class GameCamera;
class LevelBot;
class LineRenderer;

// The steps of the play start that the game around the level takes part in, in running order.
enum class PlayStartPhase {
    PowerUps,         // the power-up bar takes the level (when power-ups or the shop feedback are on)
    Tutorials,        // the level's onboarding script, else its guided tutorial
    Hazards,          // after the level's counters are reset: the hazard clocks start
    ConnectionWatch,  // the offline blocker watches the connection while the level plays
};

// The steps of the end of a level, in running order. A win runs Tutorials, Stars, then (campaign and
// battle) Progress, FastForward, Sequence; (daily challenge) Progress. A loss runs Tutorials, then
// FastForward, Sequence, Progress: the game-over screen is up before the flow hears the result. Every
// end closes with Observers. The level's own steps (music, publisher tracking, timers, cursor) run
// between the phases at their places.
enum class LevelEndPhase {
    Tutorials,    // the tutorial and the onboarding end
    Stars,        // saved records of the result (the stars of a win)
    Progress,     // the game flow: progress, streak and the shared level events; daily completion
    FastForward,  // the fast-forward button is told
    Sequence,     // end sequences and result screens
    Observers,    // tools, analytics and anything that only watches
};

class LevelManager : public SingletonMB<LevelManager> {
public:
    static constexpr const char* kTypeName = "LevelManager";

    // ---- state, in the order the game's data model lists it ------------------------------------------
    std::vector<Ref<Building>> _buildings;
    std::vector<Ref<LevelBot>> bots;
    bool powerUpPlayerBuildings = false;
    bool showedFreeze = false;
    bool willShowCaptureInterstitial = false;
    Ref<Cursor> cursor;
    Ref<LineRenderer> debugLineRenderer;
    Prefab coinPrefab;
    Prefab bossPrefab;
    int LevelNumber = 1;
    Ref<GameCamera> gameCamera;
    // What the game flow chose this level with (set by the level composition before the scene starts).
    LevelContext context;
    bool cameraAnimated = false;
    std::map<BuildingTeam, int> scoreMapping;
    std::map<BuildingTeam, AvatarCustomizaion> avatarCustomizationMap;
    std::function<void()> contextualAction;
    DateTime startTime{};
    DateTime lastCaptureInterstitialTime{};
    int allBuildingsScore = 0;
    bool _gameFinished = false;
    bool _isLevelVariation = false;
    float timeSinceLastAd = 0;
    int _connectionsCount = 0;
    int _cutsCount = 0;
    bool _usedFreeze = false;
    bool _usedGoldenTower = false;
    bool _usedPower = false;
    bool _usedFastForward = false;
    float _totalInactivityTime = 0;
    float _totalTime = 0;
    float _ffTime = 0;
    float _currentInactivityTime = 0;
    float _inactivityTimeStep = 3;
    RoutineHandle _inactivityTimerCoroutine;
    RoutineHandle _activityTimerCoroutine;
    int _nbBuildingsLost = 0;
    float _goldenTowerBoostTimeLeft = 0;
    float _goldenTowerNextHapticTime = 0;
    float _previousDisconnectedTimeScale = 1;  // the time scale found by the first Pause
    // The match's team totals over time, captures and units sent (the result screens' chart).
    MatchHistory history;

    // ---- what the level announces ------------------------------------------------------------------------
    // Raised when a level controller wakes: the features that take part in every level subscribe to its
    // events here (with the controller as owner, so nothing outlives the level).
    static inline Event<LevelManager*> Created;
    // Raised when the level starts and no game flow has claimed it (see Abandon).
    static inline Event<LevelManager*> StartedAlone;
    Event<Building*> BuildingRegistered;  // after AddBuilding put it in the registry
    Event<> LevelReady;                   // the level is built and everything in it has started
    PhasedEvent<PlayStartPhase, LevelManager*> PlayStarted;
    Event<> Paused;                                // the level's time stopped (see Pause)
    Event<> Resumed;                               // and runs again
    Event<Building*, Building*> BuildingLinked;    // (source, target), after the link is in place
    Event<Building*, Building*> BuildingUnlinked;  // (source, target), after the link is gone
    Event<Building*, BuildingTeam, Building*> BuildingCaptured;  // relayed from Building::OnCaptured
    Event<Building*, BuildingTeam> BuildingNeutralized;          // relayed from Building::OnNeutralized
    Event<Coin*> CoinCollected;  // a coin was collected (null: a building without a coin object paid)
    Event<const std::map<BuildingTeam, int>&, int> TeamScoresUpdated;  // every frame, the team totals
    Event<> GoldenBoostStarted;  // after every player building took the boost
    Event<> GoldenBoostEnded;    // after every building dropped it
    PhasedEvent<LevelEndPhase, const LevelOutcome&> LevelEnded;

    LevelManager();

    // ---- properties --------------------------------------------------------------------------------
    const std::vector<Ref<Building>>& buildings() const { return _buildings; }
    bool GameFinished() const { return _gameFinished; }
    bool IsLevelVariation() const { return _isLevelVariation; }
    void SetIsLevelVariation(bool v) { _isLevelVariation = v; }
    int ConnectionsCount() const { return _connectionsCount; }
    int CutsCount() const { return _cutsCount; }
    float totalInactivityTime() const { return _totalInactivityTime; }
    float totalTime() const { return _totalTime; }
    float ffTime() const { return _ffTime; }
    float currentInactivityTime() const { return _currentInactivityTime; }
    int nbBuildingsLost() const { return _nbBuildingsLost; }
    bool IsGoldenTowerBoostActive() const { return _goldenTowerBoostTimeLeft > 0; }
    float GoldenTowerBoostTimeLeft() const { return _goldenTowerBoostTimeLeft; }
    bool UsedFreeze() const { return _usedFreeze; }
    bool UsedGoldenTower() const { return _usedGoldenTower; }
    bool UsedPower() const { return _usedPower; }
    bool UsedFastForward() const { return _usedFastForward; }
    bool IsPlayStarted() const { return _playStarted; }
    EGameMode GameMode() const { return context.mode; }
    bool IsPaused() const { return _pauseCount > 0; }
    // The outcome of the finished level (valid once GameFinished).
    const LevelOutcome& Outcome() const { return _outcome; }

    // ---- registry ----------------------------------------------------------------------------------
    void AddBuilding(Building* building);
    void AddBot(LevelBot* bot);
    Building* GetBuildingByID(int buildingId) const;
    Building* GetRandomBuilding() const;
    Building* GetRandomBuilding(const Building* exclude) const;
    Building* GetRandomBuilding(BuildingTeam team, const Building* exclude = nullptr) const;
    BuildingTeam GetRandomEnemyTeam() const;
    AvatarCustomizaion GetAvatarCustomization(BuildingTeam team) const;

    // ---- play --------------------------------------------------------------------------------------
    void OnPlayPressed(bool shouldPowerUpBuildings);
    // Units the pool builds before play: the level's buildings x the links one may hold x the units
    // one link keeps on the way (sent, walking, or waiting to go back to the pool) at an ordinary
    // level's rates, per unit sent per growth tick. An ordinary level then builds no unit in play.
    // Capped: a level tuned to send hundreds per tick grows its pool in play instead.
    static constexpr int kPrewarmLinksPerBuilding = 3;
    static constexpr int kPrewarmUnitsPerLink = 6;
    static constexpr int kPrewarmMaxUnits = 2048;
    int PrewarmUnitCount() const;
    // The level loader: it has made everything (buildings, obstacles, bots). LevelReady follows at the
    // next frame's update, when all of it has started and registered.
    void NotifyLevelBuilt();
    bool IsLevelReady() const { return _levelReady; }
    // Stops the level's time (time scale 0) until every Pause has been matched by a Resume; the time
    // scale found at the first Pause comes back at the last Resume, so a pause over a fast level resumes
    // fast. Paused and Resumed are raised at the first and the last.
    void Pause();
    void Resume();
    // Holds the level while a popup over it explains something: bots stop and buildings stop growing;
    // ReleasePlay starts them again.
    void HoldPlay();
    void ReleasePlay();
    // Arms the step that runs instead of the next play start (a first-time tutorial popup). The step gets
    // a function that starts play for real when it is done.
    void ArmContextualAction(std::function<void(std::function<void()> startPlay)> action);
    void SetAllBuildingsCanUpdate(bool canUpdate);
    void ClearAllBuildingsInRangeCache();
    float GetTeamNormalizedScore(BuildingTeam team);
    float GetPlayerDominationPercentage() const;
    static double TimeElapsedSince(DateTime since);

    // ---- captures and the end ----------------------------------------------------------------------
    void OnBuildingCaptured(Building* building, BuildingTeam oldTeam, Building* fromBuilding);
    // A building knocked to neutral without a capture (a meteor, a hazard): judged like a capture.
    void OnBuildingNeutralized(Building* building, BuildingTeam oldTeam);
    bool CheckVictory() const;
    bool CheckDefeat() const;
    void OnLevelComplete();
    void OnLevelFailed();
    // Stars for a win: time limits and buildings lost against the star tuning, capped at 3.
    static int CalculateStars(float totalTime, int buildingsLost);
    // Stars of the last win when the star tuning is on, else -1.
    int LastStars() const { return _lastStars; }

    // ---- golden tower, power-ups, offers -----------------------------------------------------------
    void OnGoldenTowerActivated(const Prefab& effect);
    void SetGoldenTowerUsed() { _usedGoldenTower = true; }
    void SetPowerUsed() { _usedPower = true; }
    void SetFastForwardUsed() { _usedFastForward = true; }
    // Lays the line of collectible coins between a random building and one it reaches (coins on levels;
    // not on tutorial levels). Returns the coins made.
    std::vector<Coin*> AddCoinLine();
    // Called by a coin as it is collected.
    void OnCoinCollected(Coin* coin);
    // Coins of the line still waiting for a player's unit.
    int CoinsToCollect() const { return _coinsToCollect; }
    // Whether a player's unit needs its collider now: only while line coins are left to pick up, so
    // levels without coins keep their units out of the physics world.
    static bool UnitsCollectCoins();
    // The freeze offer may be made now: not yet made in this level, at least 30 s of play, the player
    // holding at most a quarter of all units, a video to pay for it, and neither battle mode nor (unless
    // the tuning allows it) a daily challenge. Asked after a capture, before the end is judged.
    bool ShouldOfferFreeze() const;
    // The freeze offer, accepted: the player's buildings are topped up and every other building is
    // frozen. UnfreezeBuildings takes back exactly what the offer froze (a building frozen by the freeze
    // power-up before stays frozen).
    void FreezeOpponentBuildings();
    void UnfreezeBuildings();
    void ResetCaptureInterstitialTime();
    // The HUD's freeze offer is on screen (the HUD says so; in-level interstitials wait for it).
    bool freezeOfferShowing = false;

    // ---- in-level interstitials (never available on this edition; the rules stand) ---------------------
    // Timed: with FSDuringGameplayConfig on, one every SecondsBetweenAds of game time from the campaign
    // level DontShowAdBeforeLevel on. Capture: with it off, after a capture that did not end the level,
    // while the player holds more than 10 % and less than 90 % of all units, at least 75 s after the last
    // one (or play start), and not on a tutorial level. Neither comes while the freeze offer shows or
    // another one is under way.
    bool TimedInterstitialDue() const;
    bool CaptureInterstitialDue() const;
    // Silences the music, shows the interstitial; when it closes the music comes back and the capture
    // clock starts again.
    void ShowGameplayInterstitial(const std::string& tag);
    int GameplayInterstitialsShown() const { return _gameplayInterstitials; }
    // Link bookkeeping, called by Building.
    void NotifyLinked(Building* from, Building* to);
    void NotifyUnlinked(Building* from, Building* to);
    // A building of this team sent a unit (the match history counts them).
    void NotifyUnitSent(BuildingTeam team) { history.CountUnitSent(team); }
    // Game time since play started (the match history's clock).
    float PlayClock() const { return _playClock; }

    // ---- timers ------------------------------------------------------------------------------------
    void StartInactivityTimer();
    void StopInactivityTimer();
    void StartActivityTimer();
    void StopActivityTimer();

    // ---- lifecycle ---------------------------------------------------------------------------------
    // A level scene opened by itself cannot play: when it starts, StartedAlone lets the game flow take it
    // over (it records the level and loads its own scene). Tests and tools that drive a level alone turn
    // this off.
    bool requireGameManager = true;
    // The game flow claimed a level that started alone: it will not initialise.
    void Abandon() { _abandoned = true; }
    void Awake() override;
    void Start() override;
    void Update() override;      // the ready signal, before anything of the frame acts
    void LateUpdate() override;  // after every building grew this frame
    void OnDestroySpecific() override;

private:
    void Init();
    Routine IDelayedInit();
    Routine IStartFloors(int floors);
    Routine IActivityTimer();
    Routine IInactivityTimer();
    Routine IStartPowerUp();
    void FoldInactivity();
    void StopTimers();
    void FillOutcome(LevelResult result);
    // The one judge of every change of hands (captures and neutralized buildings): victory or defeat.
    void JudgeChangeOfHands(Building* building);
    int CountBuildings(BuildingTeam team) const;
    void RecomputeTeamScores();

    int _coinsToCollect = 0;
    int _lastStars = -1;
    bool _playStarted = false;
    bool _levelReady = false;
    uint64_t _builtFrame = 0;  // the frame the loader finished in (0: not yet)
    bool _abandoned = false;
    int _pauseCount = 0;
    LevelOutcome _outcome;
    double _activityLastStep = 0;
    std::vector<int> _captureSubscriptions;  // OnCaptured listener ids, same index as _buildings
    float _playClock = 0;
    int _gameplayInterstitials = 0;
    std::vector<Ref<Building>> _offerFrozen;  // what the freeze offer froze
    std::vector<int> _neutralSubscriptions;   // OnNeutralized listener ids, same index as _buildings
};

}  // namespace lf
