// The game flow: progress and balances, level choice and loading, play start and level results.
#include "progression/GameManager.h"
#include "progression/GameFlowScenes.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "battle/LevelManager.h"
#include "economy/AirshipController.h"
#include "economy/StartFloorsUpgrade.h"
#include "levels/LevelCohortCategory.h"
#include "levels/LevelLayout.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "platform/Tamber.h"
#include "powerups/PowerUpsFeature.h"
#include "progression/RegionsManager.h"
#include "progression/WorldMapManager.h"
#include "services/PrefsKeys.h"
#include "services/Tuning.h"
#include "services/tuning/ProgressionStarsConfig.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "tutorial/FirstTimeTutorials.h"

namespace lf {

namespace {
std::function<const LevelCohortCategory*()>& CohortProvider() {
    static std::function<const LevelCohortCategory*()> provider;
    return provider;
}
const RemoteConfigSettings& Settings() {
    return RemoteConfigLoader::Get<RemoteConfigSettings>();
}
const ProgressionStarsConfig& StarsConfig() {
    return RemoteConfigLoader::Get<ProgressionStarsConfig>();
}
}  // namespace

void GameManager::SetCohortCategoryOverride(std::function<const LevelCohortCategory*()> provider) {
    CohortProvider() = std::move(provider);
}

void GameManager::ResetShared() {
    BattleClock::Reset();
    s_HasRestart = false;
    s_HasRetry = false;
    PlayerProgress::BONUS_LEVEL_STEP = INT_MAX;
    EventOnLevelComplete.Clear();
    EventOnLevelSkipped.Clear();
    EventOnLevelFail.Clear();
    EventOnGameModeChanged.Clear();
    EventOnPlayStarted.Clear();
    EventOnShowMainMenu.Clear();
    EventOnHomeOpened.Clear();
    EventOnOpenMap.Clear();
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
    GameObject::DontDestroyOnLoad(&gameObject());
    // The balances travel with the flow.
    _wallet = gameObject().GetComponent<Wallet>();
    if (!_wallet) _wallet = gameObject().AddComponent<Wallet>();
    // So are the regions, with the scenery they keep up across scene loads.
    _regions = gameObject().GetComponent<RegionsManager>();
    if (!_regions) _regions = gameObject().AddComponent<RegionsManager>();
    Ref<GameManager> self = this;
    _levelCreatedListener = LevelManager::Created.Add([self](LevelManager* level) {
        if (GameManager* gm = self.Get(); gm && level) gm->Watch(level);
    });
    Init();
}

void GameManager::Init() {
    Tamber::ShowGDPRBanner();
    FirstTimeTutorials::Install();
    PowerUpsFeature::Install();
    AirshipController::Install();
    // The timed rewards, battle mode, skins, daily challenges and the screens hook in here as they arrive;
    // until then the flow runs without them.
    _progress.Load();
    if (Wallet* w = _wallet.Get()) w->Reload();
    if (StarsConfig().enabled) progressionStars = ProgressionStarsData::Load(LevelProgress(), StarsConfig());
    _hapticsActive = PrefsKeys::HapticsActive.Get() == 1;
    Haptics::SetEnabled(_hapticsActive);
    _gameMode = EGameMode::CAMPAIGN;
    // In story mode the world map shows the menu as its entry animation ends.
    if (!Settings().StoryMode) ShowMainMenuUI(true);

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
    if (!Settings().StoryMode)
        if (RegionsManager* regions = Regions()) regions->LoadEnvironment(regions->CurrentRegion());
    if (LevelProgress() == 0 || IsOnboarding(LevelProgress()))
        OnStartButtonPressed();
    else
        LoadScene();
}

void GameManager::OnDestroySpecific() {
    if (_isDuplicate) return;
    LevelManager::Created.Remove(_levelCreatedListener);
    EventOnLevelComplete.Clear();
    EventOnLevelFail.Clear();
    EventOnGameModeChanged.Clear();
}

// ---- progress ---------------------------------------------------------------------------------------------

void GameManager::SetLevelProgress(int n) {
    if (GameManager* gm = Instance())
        gm->_progress.SetLevelProgress(n);
    else
        PrefsKeys::CurrentLevel.Set(n);
}

int GameManager::IncrementLevelProgress() {
    const int progress = _progress.IncrementLevelProgress();
    if (StarsConfig().enabled && progressionStars) progressionStars->RaiseLastUnlockedLevel(progress);
    return progress;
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
    // The offline blocker takes the start over here once it exists.
    // In story mode the world map plays the way into the level (and refuses a level still locked).
    if (Settings().StoryMode)
        if (WorldMapManager* map = WorldMapManager::Instance()) {
            map->OnButtonStart();
            return;
        }
    if (RegionsManager* regions = Regions()) regions->LoadEnvironment(regions->CurrentRegion());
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
    if (!sceneLoaded && !HasLevelToLoad()) return;  // the level choice said why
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
    const int level = LevelToPlay();
    _levelNumberAtPlay = level;
    if (AbOnboarding()) {
        std::string name = std::string(SceneNames::kLevelPrefix) + std::to_string(level) + "_Onboarding" +
                           (Settings().OnboardingSmall ? "_V2" : "");
        if (Engine::Get().HasScene(name) && IsOnboarding(level)) {
            _currentLevelData.clear();
            _currentLevelName = name;
            LoadLevelScene(name);
            return true;
        }
        if (!OnboardingEnded()) SetOnboardingEnded(true);
    }
    if (level != 0) {
        _levelNumberAtPlay = ChooseCatalogueLevel(level);
        return false;
    }
    // The built-in first level: its document is known, so the level description is too.
    Random::InitState(level);
    _currentLevelName = GameFlowScenes::kLevel0Document;
    _currentLevelData =
        Resources::LoadText(std::string("levels/") + GameFlowScenes::kLevel0Document).value_or(std::string());
    GenerateLevelDescription();
    return LoadLevel(0);
}

namespace {

// Why a catalogue entry cannot be played, or an empty string; *layout gets the document when it reads.
std::string UnplayableProblem(const LevelDocumentPtr& doc, int levelNumber,
                              std::optional<LevelLayout>* layout) {
    if (!doc) return fmt::format("the catalogue has no level document for level {}", levelNumber);
    const std::string& text = doc->Text();
    if (text.empty()) return doc->Name() + ": the file is missing, unreadable or empty";
    std::string problem;
    // Quiet: the loader reads the chosen document again and reports its warnings then.
    *layout = LevelLayout::Parse(text, doc->Name(), &problem, false);
    if (!*layout) return problem;
    if (std::string p = (*layout)->PlayableProblem(); !p.empty()) return doc->Name() + ": " + p;
    return {};
}

}  // namespace

// The document of the current level number. An entry that cannot be played would build a level that
// nothing ever ends, so it is reported and passed over like a skipped level: the campaign goes on with
// the next level number that has a playable entry (battle mode with the next entry of its pool). When no
// entry of the catalogue can be played the flow has no level to offer and says so.
int GameManager::ChooseCatalogueLevel(int start) {
    _currentLevelData.clear();
    _currentLevelName.clear();
    _currentLevelDescription = LevelDescription{};
    const bool battle = _gameMode == EGameMode::BATTLE;
    const int entries = _levelJsonCategory
                            ? static_cast<int>(battle ? _levelJsonCategory->_battleModeLevelDatas.size()
                                                      : _levelJsonCategory->GetLevelCount())
                            : 0;
    // Every entry once, and one more so that a catalogue that wraps around meets its first entry again.
    int tries = std::max(1, entries + 1);
    if (!battle) tries = static_cast<int>(std::min<int64_t>(tries, int64_t{INT_MAX} - start + 1));
    LevelDocumentPtr battlePick;
    for (int k = 0; k < tries; ++k) {
        const int n = battle ? start : start + k;
        LevelDocumentPtr doc;
        if (battle) {
            if (k == 0) {
                const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
                Random::InitState(static_cast<int>(ticks));
                battlePick =
                    _levelJsonCategory ? _levelJsonCategory->GetCurrentLevelData(n, _gameMode) : nullptr;
                doc = battlePick;
            } else if (battlePick) {
                // The entries after the random pick, in pool order.
                const auto& pool = _levelJsonCategory->_battleModeLevelDatas;
                const auto at = std::find(pool.begin(), pool.end(), battlePick) - pool.begin();
                doc = pool[static_cast<size_t>(at + k) % pool.size()];
            }
        } else {
            // A campaign level replays its random choices the same way every time.
            Random::InitState(n);
            doc = _levelJsonCategory ? _levelJsonCategory->GetCurrentLevelData(n, _gameMode) : nullptr;
        }
        std::optional<LevelLayout> layout;
        const std::string problem = UnplayableProblem(doc, n, &layout);
        if (problem.empty()) {
            _currentLevelData = doc->Text();
            _currentLevelName = doc->Name();
            _currentLevelDescription = layout->Describe();
            if (n != start) {
                Log::Warningf("GameManager: level {} is played instead of level {}", n, start);
                // A skipped level moves the progress on; a replay picked on the map moves only the pick.
                if (_selectedLevel >= 0 && !battle)
                    _selectedLevel = n;
                else
                    SetLevelProgress(n);
            }
            return n;
        }
        Log::Errorf("GameManager: level {} cannot be played ({}); it is skipped", n, problem);
        _unplayableLevels.push_back({n, doc ? doc->Name() : std::string(), problem});
        if (battle && !battlePick) break;
    }
    Log::Errorf("GameManager: no playable level in the level catalogue{}",
                _levelJsonCategory ? " " + _levelJsonCategory->name : std::string());
    return start;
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
    if (AbOnboarding() && !OnboardingEnded() && LevelProgress() >= OnboardingLevelCount())
        SetOnboardingEnded(true);
    if (Tamber::GetPlayerCohort() == "auto_start" || IsOnboarding(LevelProgress())) {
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
    if (!sceneLoaded && !HasLevelToLoad()) return;
    if (!sceneLoaded) LoadJSONLevelScene();
    DelayPlayPressed();
}

void GameManager::ShowMainMenuUI(bool show, bool fade, float fadingDuration) {
    EventOnShowMainMenu.Invoke(show, fade, fadingDuration);
}

// ---- the home and the choice of a level -------------------------------------------------------------------

void GameManager::OnHomeOpened() {
    _place = FlowPlace::Home;
    EventOnHomeOpened.Invoke();
}

void GameManager::OpenMap() {
    if (_place == FlowPlace::Home) {
        EventOnOpenMap.Invoke();
        return;
    }
    // From a level: home first; the map opens its overview once it is built.
    _mapRequested = true;
    OnMenuButtonPressed();
}

int GameManager::LevelToPlay() const {
    return _selectedLevel >= 0 && _gameMode == EGameMode::CAMPAIGN ? _selectedLevel : LevelProgress();
}

bool GameManager::IsLevelUnlocked(int level) const {
    if (level < 0) return false;
    if (StarsConfig().enabled && progressionStars) {
        // The lock level of the section the player is in opens only with the section's unlock.
        const int lock =
            StarsConfig().GetLevelsSectionBounds(progressionStars->currentSectionStartLevel).second;
        return level <= std::max(progressionStars->lastUnlockedLevel, LevelProgress()) && level < lock;
    }
    return level <= LevelProgress();
}

bool GameManager::SelectLevel(int level) {
    if (level > LevelProgress() || !IsLevelUnlocked(level)) return false;
    _selectedLevel = level == LevelProgress() ? -1 : level;
    return true;
}

bool GameManager::PlayLevel(int level) {
    if (!SelectLevel(level)) return false;
    OnStartButtonPressed();
    return true;
}

void GameManager::DelayPlayPressed() {
    _playStartPending = true;
    if (_levelSceneRequested) return;  // the new level starts play when it says it is ready
    StartRoutine(IDelayPlayPressed());
}

// No new level scene was asked for: the level already loaded starts on the next frame, when it is ready.
Routine GameManager::IDelayPlayPressed() {
    co_await NextFrame();
    if (LevelManager* lm = LevelManager::Instance(); lm && lm->IsLevelReady() && _playStartPending)
        StartPlay(lm);
}

void GameManager::StartPlay(LevelManager* level) {
    _playStartPending = false;
    _place = FlowPlace::Level;
    ShowMainMenuUI(false);
    OnLevelLoaded(level);
    level->OnPlayPressed(shouldStartGameWithPowerup);
    shouldStartGameWithPowerup = false;
    s_HasRestart = false;
    s_HasRetry = false;
    EventOnPlayStarted.Invoke(level);
}

void GameManager::LoadLevelScene(const std::string& name) {
    _levelSceneRequested = true;
    Engine::Get().LoadScene(name);
}

// ---- the level's events -----------------------------------------------------------------------------------

void GameManager::Watch(LevelManager* level) {
    Ref<GameManager> self = this;
    Ref<LevelManager> lm = level;
    level->LevelReady.Add([self, lm] {
        GameManager* gm = self.Get();
        LevelManager* l = lm.Get();
        // A disabled flow (the simulator keeps one for its numbers) does not drive play.
        if (!gm || !l || !gm->isActiveAndEnabled() || !gm->_playStartPending) return;
        gm->_levelSceneRequested = false;
        gm->StartPlay(l);
    });
    // The stars of a won campaign level go into the record (battles and challenges have their own levels:
    // their results must not land on the campaign level the player stands on).
    level->LevelEnded.Add(
        LevelEndPhase::Stars, kLevelStarsListener,
        [self](const LevelOutcome& outcome) {
            GameManager* gm = self.Get();
            if (!gm || !gm->isActiveAndEnabled() || !gm->progressionStars) return;
            if (!outcome.Won() || outcome.mode != EGameMode::CAMPAIGN || outcome.stars < 0) return;
            gm->progressionStars->SetStarsForLevel(outcome.levelNumber, outcome.stars);
        },
        this);
    // The world map's next entry shows how the level ended, whatever the mode.
    level->LevelEnded.Add(
        LevelEndPhase::Observers, "GameManager.MapStep",
        [self](const LevelOutcome& outcome) {
            GameManager* gm = self.Get();
            if (!gm || !gm->isActiveAndEnabled() || !Settings().StoryMode) return;
            WorldMapManager::s_WorldMapStep = outcome.Won() ? WorldMapStep::WIN : WorldMapStep::LOSE;
        },
        this);
    level->LevelEnded.Add(
        LevelEndPhase::Progress, kLevelResultsListener,
        [self](const LevelOutcome& outcome) {
            GameManager* gm = self.Get();
            if (!gm || !gm->isActiveAndEnabled()) return;
            // Daily challenges keep their own results.
            if (outcome.mode != EGameMode::CAMPAIGN && outcome.mode != EGameMode::BATTLE) return;
            if (outcome.Won())
                gm->OnLevelCompleted(outcome.levelNumber);
            else
                gm->OnLevelFailed();
        },
        this);
}

LevelRequest GameManager::MakeLevelRequest(const std::string& sceneName) const {
    LevelRequest request;
    request.sceneName = sceneName;
    request.levelData = _currentLevelData;
    request.levelName = _currentLevelName;
    LevelContext& c = request.context;
    c.mode = _gameMode;
    c.levelNumber = LevelToPlay();
    c.levelProgress = LevelProgress();
    c.isTutorial = _progress.IsTutorialLevel(LevelToPlay());
    c.playerStartBonus = CurrentWinStreakFloorBoost();
    c.startFloors = StartFloorsUpgrade::StartFloorsAmount();
    c.description = _currentLevelDescription;
    c.cameraHandOver = _lastCameraSettings;
    if (_levelJsonCategory) request.catalogueLevelCount = _levelJsonCategory->GetLevelCount();
    request.buildingSkin = buildingSkinProvider;
    request.dailyChallengeLevel = dailyChallengeLevelProvider;
    return request;
}

// ---- level results ----------------------------------------------------------------------------------------

void GameManager::OnLevelLoaded(LevelManager* /*level*/) {
    // The game UI takes the level camera here once the screens exist (input picks with Camera::main()).
}

void GameManager::OnLevelCompleted(int finishedLevelNumber) {
    if (_gameMode == EGameMode::CAMPAIGN) AdvanceCampaign(finishedLevelNumber);
    WinStreak::OnLevelWon(finishedLevelNumber);
    EventOnLevelComplete.Invoke(_gameMode);
    OnAnyLevelEnded();
}

void GameManager::OnLevelSkipped() {
    if (_gameMode == EGameMode::CAMPAIGN) AdvanceCampaign(_levelNumberAtPlay);
    EventOnLevelSkipped.Invoke(_gameMode);
    OnAnyLevelEnded();
}

// A campaign level was won or skipped: the progress moves on, unless it was the replay of an earlier
// level, which moves the pick on instead (the progress never goes back).
void GameManager::AdvanceCampaign(int finishedLevelNumber) {
    if (_selectedLevel >= 0 && finishedLevelNumber < LevelProgress()) {
        _selectedLevel = finishedLevelNumber + 1 < LevelProgress() ? finishedLevelNumber + 1 : -1;
        return;
    }
    _selectedLevel = -1;
    IncrementLevelProgress();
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
    *_lastCameraSettings = CameraSettings::From(camera);
    return *_lastCameraSettings;
}

CameraSettings GameManager::GetLastCameraSettings(const Camera& camera) {
    if (_lastCameraSettings->fov <= 0) SetLastCameraSettings(camera);
    return *_lastCameraSettings;
}

}  // namespace lf
