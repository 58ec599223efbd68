// The one controller of a loaded level: the registry of buildings and bots, the play start, per-team
// score totals for the HUD, capture handling, victory and defeat, play-time and inactivity timers and
// the golden-tower boost clock. Reached as LevelManager::Instance().
//
// Events for observers (the simulator writes them out): BuildingLinked / BuildingUnlinked for every
// link made and removed, BuildingCaptured for every capture, LevelCompleted / LevelFailed at the end.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Prefab.h"
#include "platform/Routine.h"
#include "platform/Time.h"
#include "util/GameTypes.h"
#include "util/SingletonMB.h"

namespace lf {

class Bot;
class Building;
class Coin;
class Cursor;
class GameCamera;
class GameManager;
class GameUi;
class HazardManager;
class LineRenderer;
class Onboarding;
class Tutorial;

class LevelManager : public SingletonMB<LevelManager> {
public:
    static constexpr const char* kTypeName = "LevelManager";

    // ---- state, in the order the game's data model lists it ------------------------------------------
    std::vector<Ref<Building>> _buildings;
    std::vector<Ref<Bot>> bots;
    bool powerUpPlayerBuildings = false;
    bool showedFreeze = false;
    bool willShowCaptureInterstitial = false;
    Ref<Onboarding> onboarding;
    Ref<Cursor> cursor;
    Ref<Tutorial> tutorial;
    Ref<LineRenderer> debugLineRenderer;
    Prefab coinPrefab;
    Prefab bossPrefab;
    int LevelNumber = 1;
    Ref<GameCamera> gameCamera;
    Ref<GameManager> manager;
    Ref<GameUi> gameUi;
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
    float _previousDisconnectedTimeScale = 1;
    Ref<HazardManager> hazardManager;

    // ---- observer events ---------------------------------------------------------------------------
    Event<Building*, Building*> BuildingLinked;    // (source, target), after the link is in place
    Event<Building*, Building*> BuildingUnlinked;  // (source, target), after the link is gone
    Event<Building*, BuildingTeam, Building*> BuildingCaptured;  // relayed from Building::OnCaptured
    Event<> LevelCompleted;      // the level was won (after GameFinished is set)
    Event<> LevelFailed;         // the level was lost
    Event<Coin*> CoinCollected;  // a coin of the line or of a building was collected, before it flies off
    Event<> GoldenBoostStarted;  // after every player building took the boost
    Event<> GoldenBoostEnded;    // after every building dropped it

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
    bool PlayStarted() const { return _playStarted; }

    // ---- registry ----------------------------------------------------------------------------------
    void AddBuilding(Building* building);
    void AddBot(Bot* bot);
    Building* GetBuildingByID(int buildingId) const;
    Building* GetRandomBuilding() const;
    Building* GetRandomBuilding(const Building* exclude) const;
    Building* GetRandomBuilding(BuildingTeam team, const Building* exclude = nullptr) const;
    BuildingTeam GetRandomEnemyTeam() const;
    AvatarCustomizaion GetAvatarCustomization(BuildingTeam team) const;

    // ---- play --------------------------------------------------------------------------------------
    void OnPlayPressed(bool shouldPowerUpBuildings);
    void SetAllBuildingsCanUpdate(bool canUpdate);
    void ClearAllBuildingsInRangeCache();
    float GetTeamNormalizedScore(BuildingTeam team);
    float GetPlayerDominationPercentage() const;
    static double TimeElapsedSince(DateTime since);

    // ---- captures and the end ----------------------------------------------------------------------
    void OnBuildingCaptured(Building* building, BuildingTeam oldTeam, Building* fromBuilding);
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
    // In-level offers, filled in by that feature: the timed interstitial check (every frame), the
    // interstitial after a capture, and the freeze offer (on every capture, before the end is judged).
    void CheckForIngameAds();
    void AttemptShowCaptureInterstitial();
    void TryShowFreezeOffer();
    void FreezeOpponentBuildings();
    void UnfreezeBuildings();
    void ResetCaptureInterstitialTime();
    void OnPowerUpTutorialShowed();
    void OnPowerUpTutorialComplete();
    // Link bookkeeping, called by Building.
    void NotifyLinked(Building* from, Building* to);
    void NotifyUnlinked(Building* from, Building* to);

    // ---- timers ------------------------------------------------------------------------------------
    void StartInactivityTimer();
    void StopInactivityTimer();
    void StartActivityTimer();
    void StopActivityTimer();

    // ---- lifecycle ---------------------------------------------------------------------------------
    // Without a game flow object the level cannot play by itself: Start then records the level and loads
    // "Main". Tests and tools that drive a level alone turn this off.
    bool requireGameManager = true;
    void Awake() override;
    void Start() override;
    void LateUpdate() override;  // after every building grew this frame
    void OnDestroySpecific() override;

private:
    void Init();
    Routine IDelayedInit();
    Routine IActivityTimer();
    Routine IInactivityTimer();
    void FoldInactivity();
    void StopTimers();
    void EndTutorials();
    void ShowLevelCompleteScreen();
    // Level-start boosts, filled in by the in-level offers: the start power-up and the start floors.
    Routine IStartPowerUp();
    Routine IStartFloors();
    int CountBuildings(BuildingTeam team) const;

    int _coinsToCollect = 0;
    int _flightWatchId = 0;
    int _lastStars = -1;
    int _puShownId = 0;
    int _puCompleteId = 0;
    bool _playStarted = false;
    double _activityLastStep = 0;
    std::vector<int> _captureSubscriptions;  // OnCaptured listener ids, same index as _buildings
};

}  // namespace lf
