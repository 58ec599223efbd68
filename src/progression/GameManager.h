// The application-wide game flow: the player's progress, balances and win streak (kept in the
// PreferenceStore), the current game mode and speed, the choice and loading of the next level, the delayed
// play start, and the level results announced to the rest of the game.
//
// One GameManager lives in the "Main" scene and survives every scene load. Code that runs without one
// (a level opened on its own, a unit test) treats GameManager::Instance() == null as "campaign, speed 1".
#pragma once

#include <climits>
#include <functional>
#include <string>

#include "platform/Event.h"
#include "platform/Routine.h"
#include "util/GameTypes.h"
#include "util/SingletonMB.h"

namespace lf {

class Camera;
class LevelManager;
class LevelJsonCategory;
class LevelCohortCategory;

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

    // Levels between bonus levels; the largest int, so bonus levels do not occur in practice.
    static inline int BONUS_LEVEL_STEP = INT_MAX;
    static constexpr float _NORMAL_GAME_SPEED = 1.0f;

    // ---- speed (shared: readable without an instance) ----------------------------------------------------
    static float GameSpeed() { return s_gameSpeed; }
    static bool IsNormalSpeed() { return s_gameSpeed == _NORMAL_GAME_SPEED; }
    static void SetSpecialSpeed(float speed) { s_gameSpeed = speed; }
    static void SetNormalSpeed() { s_gameSpeed = _NORMAL_GAME_SPEED; }

    // ---- progress ---------------------------------------------------------------------------------------
    int LevelProgress() const { return _levelProgress; }
    int HighestLevelProgress() const { return _highestLevelProgress; }
    int LevelsUntilBonusLevel() const { return _levelsUntilBonusLevel; }
    // Sets the instance's progress (when there is one) and stores "CurrentLevel".
    static void SetLevelProgress(int n);
    int IncrementLevelProgress();

    // ---- balances ---------------------------------------------------------------------------------------
    int Coins() const { return _coins; }
    int Crowns() const { return _crowns; }
    void ChangeCoinBalance(int delta);
    bool CanAffordWithCoins(int amount) const { return _coins >= amount; }
    void ChangeCrownsBalance(int delta);
    bool CanAffordWithCrowns(int amount) const { return _crowns >= amount; }

    // ---- win streak ---------------------------------------------------------------------------------------
    int CurrentWinStreak() const;
    void SetCurrentWinStreak(int value);  // stored as max(0, value)
    void IncrementWinStreak();
    void ResetWinStreak();
    static float GetWinStreakGoldMultiplier(int winCount);
    float CurrentWinStreakGoldMultiplier() const { return GetWinStreakGoldMultiplier(CurrentWinStreak()); }
    static int GetWinStreakFloorBoost(int winCount);
    int CurrentWinStreakFloorBoost() const { return GetWinStreakFloorBoost(CurrentWinStreak()); }

    // ---- tutorial and onboarding --------------------------------------------------------------------------
    static int OnboardingLevelCount();  // 3 with OnboardingSmall, else 5
    static bool AbOnboarding();         // OnboardingButtonPopup or OnboardingSmall
    static bool OnboardingEnded();
    static void SetOnboardingEnded(bool ended);
    static bool IsOnboarding(int level);
    bool IsTutorial() const;
    bool WasTutorial() const;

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
    int CalculateTotalLevels();
    std::string GetLevelLaunchType() const;  // "Restart", "Retry" or "FromMenu"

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

    // ---- from the level -----------------------------------------------------------------------------------
    void OnLevelLoaded(LevelManager* level = nullptr);
    void OnLevelCompleted();
    void OnLevelSkipped();
    void OnLevelFailed();

    // ---- camera pose between the home scene and the level -------------------------------------------------
    CameraSettings lastCameraSettings;
    CameraSettings SetLastCameraSettings(const Camera& camera);
    void SetLastCameraSettings(const CameraSettings& settings) { lastCameraSettings = settings; }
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

    void Awake() override;
    void Start() override;
    void OnDestroySpecific() override;

private:
    void Init();
    bool LoadCurrentLevelInternal();
    void DelayPlayPressed();
    Routine IDelayPlayPressed(bool waitForScene, int loadsBefore);
    void LoadLevelScene(const std::string& name);
    Routine IAutoContinue();
    void OnAnyLevelEnded();
    int FinishedLevelNumber() const;

    static inline float s_gameSpeed = _NORMAL_GAME_SPEED;

    int _levelProgress = 0;
    int _coins = 0;
    int _crowns = 0;
    int _highestLevelProgress = 1;
    int _levelsUntilBonusLevel = INT_MAX;
    EGameMode _gameMode = EGameMode::CAMPAIGN;
    std::string _currentLevelData;
    std::string _currentLevelName;
    LevelDescription _currentLevelDescription;
    const LevelCohortCategory* _levelCohortCategory = nullptr;
    const lf::LevelJsonCategory* _levelJsonCategory = nullptr;
    int _totalLevels = -1;
    int _tutorialLevels = 3;
    int _levelNumberAtPlay = 0;  // LevelProgress when the level being played was chosen
    bool _initialized = false;
    bool _isDuplicate = false;
    bool _hapticsActive = false;
    bool _levelSceneRequested = false;  // a level scene load is pending for the next play start
    int _sceneLoads = 0;
    int _sceneLoadsAtRequest = 0;
    int _sceneListener = 0;
};

}  // namespace lf
