// The application-wide game flow: the current game mode, the choice and loading of the next level (as a
// level request that carries everything the level needs), the play start once the level says it is ready,
// the level results announced to the rest of the game, and the way between scenes.
//
// The jobs around it live apart: the campaign progress in PlayerProgress, the balances in the economy's
// Wallet (created here, on this object), the win streak in WinStreak, the game speed in the battle's
// BattleClock. The members below of the same names forward to them, so the game's usual calls
// (GameManager::Instance()->Coins(), LevelProgress(), GameSpeed() …) keep reading naturally.
//
// One GameManager lives in the "Main" scene and survives every scene load. It hears of every level
// through LevelManager::Created and listens to that level's events; the battle never calls it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "battle/BattleClock.h"
#include "battle/LevelOutcome.h"
#include "economy/Wallet.h"
#include "levels/LevelRequest.h"
#include "platform/Event.h"
#include "platform/Routine.h"
#include "progression/PlayerProgress.h"
#include "progression/ProgressionStarsData.h"
#include "progression/WinStreak.h"
#include "util/GameTypes.h"
#include "util/SingletonMB.h"

namespace lf {

class Camera;
class LevelManager;
class LevelJsonCategory;
class LevelCohortCategory;
class RegionsManager;

// Scene names of the game flow.
namespace SceneNames {
inline constexpr const char* kPreload = "Preload";           // boot scene: waits for the tuning
inline constexpr const char* kMain = "Main";                 // holds the game flow
inline constexpr const char* kHome = "Scene";                // home scene
inline constexpr const char* kHomeStory = "SceneStoryMode";  // home scene with the world map
inline constexpr const char* kJsonLevels = "JSONLevels";     // a level built from a level document
inline constexpr const char* kLevelPrefix = "Level_";        // built-in level scenes: "Level_" + n
}  // namespace SceneNames

class GameManager : public SingletonMB<GameManager> {
public:
    static constexpr const char* kTypeName = "GameManager";

    // ---- shared events, each called with the current mode ------------------------------------------------
    static inline Event<EGameMode> EventOnLevelComplete;
    static inline Event<EGameMode> EventOnLevelSkipped;
    static inline Event<EGameMode> EventOnLevelFail;
    static inline Event<EGameMode> EventOnGameModeChanged;
    // The flow started play on a level (after OnPlayPressed): the screens put the HUD up.
    static inline Event<LevelManager*> EventOnPlayStarted;

    // ---- speed (the battle's clock) -----------------------------------------------------------------------
    static float GameSpeed() { return BattleClock::GameSpeed(); }
    static bool IsNormalSpeed() { return BattleClock::IsNormalSpeed(); }
    static void SetSpecialSpeed(float speed) { BattleClock::SetSpeed(speed); }
    static void SetNormalSpeed() { BattleClock::SetNormalSpeed(); }

    // ---- progress (PlayerProgress) ------------------------------------------------------------------------
    PlayerProgress& Progress() { return _progress; }
    int LevelProgress() const { return _progress.LevelProgress(); }
    int HighestLevelProgress() const { return _progress.HighestLevelProgress(); }
    int LevelsUntilBonusLevel() const { return _progress.LevelsUntilBonusLevel(); }
    // Sets the instance's progress (when there is one) and stores "CurrentLevel".
    static void SetLevelProgress(int n);
    // The next level after a win or a skip; with stars on, the stars record follows (lastUnlockedLevel).
    int IncrementLevelProgress();

    // ---- the home between levels, and the choice of a campaign level ----------------------------------
    // Where the flow is: starting up, at home (the main menu over the region scenery, or over the world
    // map in story mode) or in a level.
    enum class FlowPlace { Starting, Home, Level };
    FlowPlace Place() const { return _place; }
    // (show, fade, fading seconds), raised by ShowMainMenuUI: the main menu and its counters follow it.
    static inline Event<bool, bool, float> EventOnShowMainMenu;
    // The home scene is up (its camera and scenery, the world map in story mode).
    static inline Event<> EventOnHomeOpened;
    // The world map's overview is asked for at home.
    static inline Event<> EventOnOpenMap;
    // The home scene calls this once it is built.
    void OnHomeOpened();
    // The world map's overview: at once at home, else after going home (story mode with stars only).
    void OpenMap();
    bool IsMapRequested() const { return _mapRequested; }
    void ClearMapRequest() { _mapRequested = false; }
    // The campaign level Play starts: a level picked on the map for a replay, else LevelProgress.
    int LevelToPlay() const;
    int SelectedLevel() const { return _selectedLevel; }
    // Whether a campaign level may be played: reached already and, with stars, not behind the lock of a
    // section that is not unlocked yet.
    bool IsLevelUnlocked(int level) const;
    // Picks an unlocked level for the next Play (the map's replay; the player's own level clears the
    // pick). It is not saved and never lowers the progress: a won replay moves the pick to the next
    // level, until it meets the player's own level. False for a level that cannot be played.
    bool SelectLevel(int level);
    void ClearLevelSelection() { _selectedLevel = -1; }
    // Plays campaign level n now (picked as above); false, and nothing happens, when it cannot be played.
    bool PlayLevel(int level);

    // ---- regions and stars ------------------------------------------------------------------------------
    // The regions of the scenery (on this object, like the Wallet).
    RegionsManager* Regions() const { return _regions.Get(); }
    // The stars record, loaded at start when the stars tuning is on (empty otherwise).
    std::optional<ProgressionStarsData> progressionStars;

    // ---- balances (the Wallet)
    // ------------------------------------------------------------------------------
    Wallet& Balances() { return *_wallet; }
    int Coins() const { return _wallet ? _wallet->Coins() : 0; }
    int Crowns() const { return _wallet ? _wallet->Crowns() : 0; }
    void ChangeCoinBalance(int delta) { _wallet->ChangeCoinBalance(delta); }
    bool CanAffordWithCoins(int amount) const { return Coins() >= amount; }
    void ChangeCrownsBalance(int delta) { _wallet->ChangeCrownsBalance(delta); }
    bool CanAffordWithCrowns(int amount) const { return Crowns() >= amount; }

    // ---- win streak (WinStreak)
    // -----------------------------------------------------------------------------
    int CurrentWinStreak() const { return WinStreak::Current(); }
    void SetCurrentWinStreak(int value) { WinStreak::Set(value); }
    void ResetWinStreak() { WinStreak::Reset(); }
    static float GetWinStreakGoldMultiplier(int winCount) { return WinStreak::GoldMultiplier(winCount); }
    float CurrentWinStreakGoldMultiplier() const { return WinStreak::GoldMultiplier(CurrentWinStreak()); }
    static int GetWinStreakFloorBoost(int winCount) { return WinStreak::FloorBoost(winCount); }
    int CurrentWinStreakFloorBoost() const { return WinStreak::FloorBoost(CurrentWinStreak()); }

    // ---- tutorial and onboarding (PlayerProgress)
    // -----------------------------------------------------------
    static int OnboardingLevelCount() { return PlayerProgress::OnboardingLevelCount(); }
    static bool AbOnboarding() { return PlayerProgress::AbOnboarding(); }
    static bool OnboardingEnded() { return PlayerProgress::OnboardingEnded(); }
    static void SetOnboardingEnded(bool ended) { PlayerProgress::SetOnboardingEnded(ended); }
    static bool IsOnboarding(int level) { return PlayerProgress::IsOnboarding(level); }
    bool IsTutorial() const { return _progress.IsTutorial(); }
    bool WasTutorial() const { return _progress.WasTutorial(); }

    // ---- mode and the level being played ------------------------------------------------------------------
    EGameMode GameMode() const { return _gameMode; }
    void ChangeGameMode(EGameMode mode);
    // The level document text being played (empty for a built-in scene) and its file name.
    const std::string& CurrentLevelData() const { return _currentLevelData; }
    const std::string& CurrentLevelName() const { return _currentLevelName; }
    LevelDescription& CurrentLevelDescription() { return _currentLevelDescription; }
    const lf::LevelJsonCategory* GetLevelJsonCategory() const { return _levelJsonCategory; }
    bool ShouldStartGameWithPowerup() const { return shouldStartGameWithPowerup; }
    // Reads the teams of the current level document into CurrentLevelDescription.
    void GenerateLevelDescription();
    // A catalogue entry the flow passed over because it could not be played (missing or unreadable file,
    // a document the loader refuses, nothing to win): the level number, the file and why.
    struct UnplayableLevel {
        int levelNumber = 0;
        std::string name;
        std::string problem;
    };
    // Every entry passed over in this run, in order (the simulator's campaign stops on the first).
    const std::vector<UnplayableLevel>& UnplayableLevels() const { return _unplayableLevels; }
    int CalculateTotalLevels();
    std::string GetLevelLaunchType() const;  // "Restart", "Retry" or "FromMenu"
    // The request for the level chosen last (its document, context and providers), for a level scene.
    LevelRequest MakeLevelRequest(const std::string& sceneName) const;
    // Providers the features set for the level requests: the equipped building skin, today's challenge.
    std::function<const Prefab*(BuildingType)> buildingSkinProvider;
    std::function<LevelRequest::LevelText()> dailyChallengeLevelProvider;

    // ---- flow ---------------------------------------------------------------------------------------------
    void OnStartButtonPressed();
    void OnStartWithPowerUpButtonPressed();
    void LoadCurrentLevelDelay();
    void LoadCurrentLevel();
    void LoadJSONLevelScene();
    void LoadScene();  // the home scene
    bool LoadLevel(int n);
    void LoadMatch(EGameMode mode);
    void OnBattleModeSearchFinished();
    void OnRevenge();
    void OnContinueButtonPressed();
    void OnMenuButtonPressed();
    void OnRestartPressed();
    void ShowMainMenuUI(bool show, bool fade = false, float fadingDuration = 0.2f);
    void AttemptAppReview() {}

    // ---- from the level (through its events)
    // ---------------------------------------------------------------
    void OnLevelLoaded(LevelManager* level = nullptr);
    // A won level: progress (campaign), the streak (by the level's number), then EventOnLevelComplete.
    void OnLevelCompleted(int finishedLevelNumber);
    void OnLevelCompleted() { OnLevelCompleted(_levelNumberAtPlay); }
    void OnLevelSkipped();
    void OnLevelFailed();

    // ---- camera pose between the home scene and the level -------------------------------------------------
    // Shared with every level this flow builds (LevelContext::cameraHandOver).
    const CameraSettings& LastCameraSettings() const { return *_lastCameraSettings; }
    CameraSettings SetLastCameraSettings(const Camera& camera);
    void SetLastCameraSettings(const CameraSettings& settings) { *_lastCameraSettings = settings; }
    CameraSettings GetLastCameraSettings(const Camera& camera);

    // How the current level was launched.
    static inline bool s_HasRestart = false;
    static inline bool s_HasRetry = false;
    bool shouldStartGameWithPowerup = false;

    // The minimal loop used until the result screens exist: when on, a finished level leads straight to
    // the next one (level -> result -> next level) after `autoContinueDelay` seconds of real time.
    bool autoContinue = true;
    float autoContinueDelay = 1.0f;

    // Tests and tools: the catalogues the flow chooses from (defaults to data/catalogues/cohorts.json).
    static void SetCohortCategoryOverride(std::function<const LevelCohortCategory*()> provider);
    // Tests: the engine-reset equivalent for the shared state (speed, flags, event listeners).
    static void ResetShared();
    // The listener names of the game flow on a level's events (tests check their phases).
    static constexpr const char* kLevelResultsListener = "GameManager.LevelResults";
    static constexpr const char* kLevelStarsListener = "GameManager.Stars";

    void Awake() override;
    void Start() override;
    void OnDestroySpecific() override;

private:
    void Init();
    bool LoadCurrentLevelInternal();
    // Chooses the document of level start (or the next playable one) and gives the level number chosen.
    int ChooseCatalogueLevel(int start);
    bool HasLevelToLoad() const { return !_currentLevelData.empty(); }
    void DelayPlayPressed();
    Routine IDelayPlayPressed();
    void StartPlay(LevelManager* level);
    void Watch(LevelManager* level);
    void LoadLevelScene(const std::string& name);
    Routine IAutoContinue();
    void OnAnyLevelEnded();
    void AdvanceCampaign(int finishedLevelNumber);

    PlayerProgress _progress;
    Ref<Wallet> _wallet;
    Ref<RegionsManager> _regions;
    std::shared_ptr<CameraSettings> _lastCameraSettings = std::make_shared<CameraSettings>();
    EGameMode _gameMode = EGameMode::CAMPAIGN;
    std::string _currentLevelData;
    std::string _currentLevelName;
    LevelDescription _currentLevelDescription;
    std::vector<UnplayableLevel> _unplayableLevels;
    const LevelCohortCategory* _levelCohortCategory = nullptr;
    const lf::LevelJsonCategory* _levelJsonCategory = nullptr;
    int _totalLevels = -1;
    int _levelNumberAtPlay = 0;  // the campaign level being played, when it was chosen
    int _selectedLevel = -1;     // a replay picked on the map (-1: none)
    FlowPlace _place = FlowPlace::Starting;
    bool _mapRequested = false;
    bool _initialized = false;
    bool _isDuplicate = false;
    bool _hapticsActive = false;
    bool _levelSceneRequested = false;  // a level scene was asked for: play starts when it is ready
    bool _playStartPending = false;
    int _levelCreatedListener = 0;
    int _levelAloneListener = 0;
};

}  // namespace lf
