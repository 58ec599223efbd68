// The game flow: progress and balances, level choice and loading, play start and level results.
#include "progression/GameManager.h"
#include "progression/GameFlowScenes.h"

#include <algorithm>
#include <chrono>

#include "levels/LevelCohortCategory.h"
#include "levels/LevelLayout.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "platform/Tamber.h"
#include "services/PrefsKeys.h"
#include "services/RemoteConfig.h"

#if __has_include("battle/LevelManager.h")
#include "battle/LevelManager.h"
#define LF_HAS_LEVEL_MANAGER 1
#endif

namespace lf {

namespace {
std::function<const LevelCohortCategory*()>& CohortProvider() {
    static std::function<const LevelCohortCategory*()> provider;
    return provider;
}
const RemoteConfigSettings& Settings() {
    return RemoteConfigLoader::Get<RemoteConfigSettings>();
}
}  // namespace

void GameManager::SetCohortCategoryOverride(std::function<const LevelCohortCategory*()> provider) {
    CohortProvider() = std::move(provider);
}

void GameManager::ResetShared() {
    s_gameSpeed = _NORMAL_GAME_SPEED;
    s_HasRestart = false;
    s_HasRetry = false;
    BONUS_LEVEL_STEP = INT_MAX;
    EventOnLevelComplete.Clear();
    EventOnLevelSkipped.Clear();
    EventOnLevelFail.Clear();
    EventOnGameModeChanged.Clear();
}

// ---- lifecycle ------------------------------------------------------------------------------------------

void GameManager::Awake() {
    // A second game flow (the "Main" scene loaded again) removes itself; the first one keeps running.
    for (GameManager* other : GameObject::FindObjectsOfType<GameManager>()) {
        if (other != this && other->_initialized) {
            _isDuplicate =
                true;  // removed when it starts (destroying an object inside its own creation is not safe)
            return;
        }
    }
    {
        std::lock_guard lock(_lock);
        _instance = this;
    }
    GameObject::DontDestroyOnLoad(&gameObject());
    _sceneListener = Engine::Get().OnSceneLoaded.Add([this](const std::string&) { ++_sceneLoads; });
    Init();
}

void GameManager::Init() {
    Tamber::ShowGDPRBanner();
    // The timed rewards, battle mode, skins, daily challenges and the screens hook in here as they arrive;
    // until then the flow runs without them.
    _highestLevelProgress = PrefsKeys::HighestLevelProgress.Get();
    _levelProgress = PrefsKeys::CurrentLevel.Get();
    _coins = PrefsKeys::Coins.Get();
    _crowns = PrefsKeys::Crowns.Get();
    _levelsUntilBonusLevel = BONUS_LEVEL_STEP;
    _hapticsActive = PrefsKeys::HapticsActive.Get() == 1;
    Haptics::SetEnabled(_hapticsActive);
    _gameMode = EGameMode::CAMPAIGN;

    const LevelCohortCategory* cohort =
        CohortProvider() ? CohortProvider()() : LevelCohortCategory::Shipped();
    _levelCohortCategory = cohort;
    _levelJsonCategory = cohort ? cohort->GetCurrentLevelJsonCategory() : nullptr;
    if (!_levelJsonCategory) Log::Error("GameManager: no level catalogue could be loaded");
    _initialized = true;
}

void GameManager::Start() {
    if (_isDuplicate) {
        GameObject::Destroy(&gameObject());
        return;
    }
    if (_levelProgress == 0 || IsOnboarding(_levelProgress))
        OnStartButtonPressed();
    else
        LoadScene();
}

void GameManager::OnDestroySpecific() {
    if (_isDuplicate) return;
    Engine::Get().OnSceneLoaded.Remove(_sceneListener);
    EventOnLevelComplete.Clear();
    EventOnLevelFail.Clear();
    EventOnGameModeChanged.Clear();
}

// ---- progress ---------------------------------------------------------------------------------------------

void GameManager::SetLevelProgress(int n) {
    if (GameManager* gm = Instance()) gm->_levelProgress = n;
    PrefsKeys::CurrentLevel.Set(n);
}

int GameManager::IncrementLevelProgress() {
    if (_levelsUntilBonusLevel <= 0) {
        // The level just played was a bonus level: the campaign number stays.
        _levelsUntilBonusLevel = BONUS_LEVEL_STEP;
    } else {
        ++_levelProgress;
        --_levelsUntilBonusLevel;
    }
    if (_levelProgress > _highestLevelProgress) {
        _highestLevelProgress = _levelProgress;
        PrefsKeys::HighestLevelProgress.Set(_highestLevelProgress);
    }
    PrefsKeys::CurrentLevel.Set(_levelProgress);
    // The stars record (regions and stars) follows the progress here once it exists.
    return _levelProgress;
}

// ---- balances ---------------------------------------------------------------------------------------------

void GameManager::ChangeCoinBalance(int delta) {
    _coins += delta;
    PrefsKeys::Coins.Set(_coins);
}

void GameManager::ChangeCrownsBalance(int delta) {
    _crowns += delta;
    PrefsKeys::Crowns.Set(_crowns);
}

// ---- win streak -------------------------------------------------------------------------------------------

int GameManager::CurrentWinStreak() const {
    return PrefsKeys::CurrentWinStreak.Get();
}

void GameManager::SetCurrentWinStreak(int value) {
    PrefsKeys::CurrentWinStreak.Set(std::max(0, value));
}

void GameManager::IncrementWinStreak() {
    const auto& cfg = RemoteConfigLoader::Get<WinStreakConfig>();
    if (!cfg.IsEnabled || FinishedLevelNumber() < cfg.StartWinStreakAtLevel) return;
    SetCurrentWinStreak(CurrentWinStreak() + 1);
}

void GameManager::ResetWinStreak() {
    if (!RemoteConfigLoader::Get<WinStreakConfig>().IsEnabled) return;
    SetCurrentWinStreak(0);
}

float GameManager::GetWinStreakGoldMultiplier(int winCount) {
    const auto& cfg = RemoteConfigLoader::Get<WinStreakConfig>();
    if (!cfg.IsEnabled || cfg.ScoreBoostPerWin.empty()) return 1.0f;
    const int last = static_cast<int>(cfg.ScoreBoostPerWin.size()) - 1;
    return static_cast<float>(cfg.ScoreBoostPerWin[static_cast<size_t>(std::clamp(winCount, 0, last))]) /
           100.0f;
}

int GameManager::GetWinStreakFloorBoost(int winCount) {
    const auto& cfg = RemoteConfigLoader::Get<WinStreakConfig>();
    if (!cfg.IsEnabled || cfg.FloorBoostPerWin.empty()) return 0;
    const int last = static_cast<int>(cfg.FloorBoostPerWin.size()) - 1;
    return cfg.FloorBoostPerWin[static_cast<size_t>(std::clamp(winCount, 0, last))];
}

// The number the finished level was made for: the level scene's own number when it carries one, else the
// campaign number it was chosen for.
int GameManager::FinishedLevelNumber() const {
#ifdef LF_HAS_LEVEL_MANAGER
    if (LevelManager* lm = LevelManager::Instance()) return lm->LevelNumber;
#endif
    return _levelNumberAtPlay;
}

// ---- tutorial and onboarding ------------------------------------------------------------------------------

int GameManager::OnboardingLevelCount() {
    return Settings().OnboardingSmall ? 3 : 5;
}
bool GameManager::AbOnboarding() {
    return Settings().OnboardingButtonPopup || Settings().OnboardingSmall;
}
bool GameManager::OnboardingEnded() {
    return PrefsKeys::OnboardingEnded.Get() != 0;
}
void GameManager::SetOnboardingEnded(bool ended) {
    PrefsKeys::OnboardingEnded.Set(ended ? 1 : 0);
}

bool GameManager::IsOnboarding(int level) {
    return AbOnboarding() && !OnboardingEnded() && level < OnboardingLevelCount();
}

bool GameManager::IsTutorial() const {
    return _levelProgress < _tutorialLevels || IsOnboarding(_levelProgress);
}

bool GameManager::WasTutorial() const {
    return _levelProgress - 1 < _tutorialLevels ||
           (AbOnboarding() && _levelProgress - 1 < OnboardingLevelCount());
}

// ---- mode and level description ---------------------------------------------------------------------------

void GameManager::ChangeGameMode(EGameMode mode) {
    if (mode == _gameMode) return;
    _gameMode = mode;
    EventOnGameModeChanged.Invoke(mode);
}

void GameManager::GenerateLevelDescription() {
    _currentLevelDescription = LevelDescription{};
    if (_currentLevelData.empty()) return;
    std::string error;
    auto layout = LevelLayout::Parse(_currentLevelData, _currentLevelName, &error);
    if (!layout) {
        Log::Errorf("GameManager: cannot describe level {}", error);
        return;
    }
    _currentLevelDescription = layout->Describe();
}

int GameManager::CalculateTotalLevels() {
    _totalLevels = _levelJsonCategory ? _levelJsonCategory->GetLevelCount() : 0;
    return _totalLevels;
}

std::string GameManager::GetLevelLaunchType() const {
    if (s_HasRestart) return "Restart";
    if (s_HasRetry) return "Retry";
    return "FromMenu";
}

// ---- flow -------------------------------------------------------------------------------------------------

void GameManager::OnStartButtonPressed() {
    // The offline blocker and the world map take the start over here once they exist.
    LoadCurrentLevelDelay();
}

void GameManager::OnStartWithPowerUpButtonPressed() {
    if (!Tamber::IsRewardedVideoAvailable()) {
        Log::Info("No movies currently available! Try again later.");
        return;
    }
    shouldStartGameWithPowerup = true;
    OnStartButtonPressed();
}

void GameManager::LoadCurrentLevelDelay() {
    const bool sceneLoaded = LoadCurrentLevelInternal();
    if (_gameMode == EGameMode::BATTLE) {
        // The battle mode search screen comes in between once it exists.
        OnBattleModeSearchFinished();
        return;
    }
    _gameMode = EGameMode::CAMPAIGN;  // no change event, as a level start is not a mode switch
    if (!sceneLoaded) LoadJSONLevelScene();
    DelayPlayPressed();
}

void GameManager::LoadCurrentLevel() {
    LoadCurrentLevelInternal();
}

// Chooses the level; returns true when it loaded a scene of its own (onboarding or built-in), in which case
// the caller must not load the level-file scene over it.
bool GameManager::LoadCurrentLevelInternal() {
    _totalLevels = CalculateTotalLevels();
    _levelNumberAtPlay = _levelProgress;
    if (AbOnboarding()) {
        std::string name = std::string(SceneNames::kLevelPrefix) + std::to_string(_levelProgress) +
                           "_Onboarding" + (Settings().OnboardingSmall ? "_V2" : "");
        if (Engine::Get().HasScene(name) && IsOnboarding(_levelProgress)) {
            _currentLevelData.clear();
            _currentLevelName = name;
            LoadLevelScene(name);
            return true;
        }
        if (!OnboardingEnded()) SetOnboardingEnded(true);
    }
    if (_levelProgress != 0) {
        if (_gameMode == EGameMode::BATTLE) {
            const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
            Random::InitState(static_cast<int>(ticks));
        } else {
            // A campaign level replays its random choices the same way every time.
            Random::InitState(_levelProgress);
        }
        LevelDocumentPtr doc =
            _levelJsonCategory ? _levelJsonCategory->GetCurrentLevelData(_levelProgress, _gameMode) : nullptr;
        _currentLevelData = doc ? doc->Text() : std::string();
        _currentLevelName = doc ? doc->Name() : std::string();
        if (!doc) Log::Errorf("GameManager: no level document for level {}", _levelProgress);
        GenerateLevelDescription();
        return false;
    }
    // The built-in first level: its document is known, so the level description is too.
    Random::InitState(_levelProgress);
    _currentLevelName = GameFlowScenes::kLevel0Document;
    _currentLevelData =
        Resources::LoadText(std::string("levels/") + GameFlowScenes::kLevel0Document).value_or(std::string());
    GenerateLevelDescription();
    return LoadLevel(0);
}

void GameManager::LoadJSONLevelScene() {
    LoadLevelScene(SceneNames::kJsonLevels);
}

void GameManager::LoadScene() {
    const char* home = Settings().StoryMode ? SceneNames::kHomeStory : SceneNames::kHome;
    if (Engine::Get().HasScene(home)) {
        Engine::Get().LoadScene(home);
        return;
    }
    // No home scene in this build yet: go straight on with the next level.
    OnStartButtonPressed();
}

bool GameManager::LoadLevel(int n) {
    const std::string name = std::string(SceneNames::kLevelPrefix) + std::to_string(n);
    if (Settings().newLevels100 && Engine::Get().HasScene(name + "_A")) {
        LoadLevelScene(name + "_A");
        return true;
    }
    if (Engine::Get().HasScene(name)) {
        LoadLevelScene(name);
        return true;
    }
    Log::Warningf("GameManager: no built-in scene {}", name);
    return false;
}

void GameManager::LoadMatch(EGameMode mode) {
    _gameMode = mode;
    if (mode == EGameMode::DAILY_CHALLENGE)
        LoadJSONLevelScene();
    else
        LoadCurrentLevel();
    DelayPlayPressed();
}

void GameManager::OnBattleModeSearchFinished() {
    LoadJSONLevelScene();
    DelayPlayPressed();
}

void GameManager::OnRevenge() {
    LoadJSONLevelScene();
    DelayPlayPressed();
}

void GameManager::OnContinueButtonPressed() {
    if (AbOnboarding() && !OnboardingEnded() && _levelProgress >= OnboardingLevelCount())
        SetOnboardingEnded(true);
    if (Tamber::GetPlayerCohort() == "auto_start" || IsOnboarding(_levelProgress)) {
        OnStartButtonPressed();
        return;
    }
    LoadScene();
    if (!Settings().StoryMode) ShowMainMenuUI(true);
}

void GameManager::OnMenuButtonPressed() {
    LoadScene();
    ShowMainMenuUI(true);
}

void GameManager::OnRestartPressed() {
    const bool sceneLoaded = LoadCurrentLevelInternal();
    if (!sceneLoaded) LoadJSONLevelScene();
    DelayPlayPressed();
}

void GameManager::ShowMainMenuUI(bool /*show*/, bool /*fade*/, float /*fadingDuration*/) {
    // The main menu and the counters are later screens; nothing to show in this build yet.
}

void GameManager::DelayPlayPressed() {
    const bool waitForScene = _levelSceneRequested;
    _levelSceneRequested = false;
    StartRoutine(IDelayPlayPressed(waitForScene, _sceneLoadsAtRequest));
}

// Play starts once the level scene is loaded and its objects have started. Scene loads take effect at the
// end of a frame and the new objects start on the next one; the level loader builds the buildings when it
// starts and the bots one frame after them, so the start waits for the load and then two more frames.
Routine GameManager::IDelayPlayPressed(bool waitForScene, int loadsBefore) {
    co_await NextFrame();
    if (waitForScene) {
        while (_sceneLoads == loadsBefore) co_await NextFrame();
        co_await NextFrame();
        co_await NextFrame();
    }
#ifdef LF_HAS_LEVEL_MANAGER
    if (LevelManager* lm = LevelManager::Instance()) lm->OnPlayPressed(shouldStartGameWithPowerup);
#endif
    shouldStartGameWithPowerup = false;
    s_HasRestart = false;
    s_HasRetry = false;
}

void GameManager::LoadLevelScene(const std::string& name) {
    _levelSceneRequested = true;
    _sceneLoadsAtRequest = _sceneLoads;  // outside a frame the load happens at once, inside this call
    Engine::Get().LoadScene(name);
}

// ---- level results ----------------------------------------------------------------------------------------

void GameManager::OnLevelLoaded(LevelManager* /*level*/) {
    // The game UI takes the level camera here once the screens exist (input picks with Camera::main()).
}

void GameManager::OnLevelCompleted() {
    if (_gameMode == EGameMode::CAMPAIGN) IncrementLevelProgress();
    IncrementWinStreak();
    EventOnLevelComplete.Invoke(_gameMode);
    OnAnyLevelEnded();
}

void GameManager::OnLevelSkipped() {
    if (_gameMode == EGameMode::CAMPAIGN) IncrementLevelProgress();
    EventOnLevelSkipped.Invoke(_gameMode);
    OnAnyLevelEnded();
}

void GameManager::OnLevelFailed() {
    EventOnLevelFail.Invoke(_gameMode);
    OnAnyLevelEnded();
}

void GameManager::OnAnyLevelEnded() {
    if (autoContinue) StartRoutine(IAutoContinue());
}

Routine GameManager::IAutoContinue() {
    co_await WaitRealtime(autoContinueDelay);
    OnContinueButtonPressed();
}

// ---- camera pose ------------------------------------------------------------------------------------------

CameraSettings GameManager::SetLastCameraSettings(const Camera& camera) {
    lastCameraSettings = CameraSettings::From(camera);
    return lastCameraSettings;
}

CameraSettings GameManager::GetLastCameraSettings(const Camera& camera) {
    if (lastCameraSettings.fov <= 0) SetLastCameraSettings(camera);
    return lastCameraSettings;
}

}  // namespace lf
