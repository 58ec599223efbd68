#include "app/game/DesktopGame.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <numeric>
#include <sstream>

#include <fmt/format.h>

#include "app/game/OpenAlAudio.h"
#include "app/sim/SimRun.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "levels/LevelScene.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Tamber.h"
#include "progression/GameFlowScenes.h"
#include "progression/GameManager.h"
#include "render/gl/GlRenderer.h"
#include "services/AudioManager.h"
#include "services/NotificationManager.h"
#include "services/Tuning.h"
#include "ui/GameUi.h"

#include "ui/MainMenuUi.h"
#include "ui/SettingsUi.h"

namespace lf {
namespace {

// Platform/Audio.h owns its backend, and the level session puts a silent one back each time a level
// starts; the app keeps its one OpenAL device and hands the engine this forwarder to it.
class AudioForwarder : public IAudioBackend {
public:
    explicit AudioForwarder(IAudioBackend* target) : t_(target) {}
    void PlayOneShot(std::string_view clip, float volume, float pitch) override {
        t_->PlayOneShot(clip, volume, pitch);
    }
    void PlayMusic(std::string_view clip, float volume, float fade) override {
        t_->PlayMusic(clip, volume, fade);
    }
    void StopMusic(float fade) override { t_->StopMusic(fade); }
    bool IsMusicPlaying() const override { return t_->IsMusicPlaying(); }
    std::string CurrentMusic() const override { return t_->CurrentMusic(); }
    void SetMusicVolume(float v) override { t_->SetMusicVolume(v); }
    float MusicVolume() const override { return t_->MusicVolume(); }
    void SetEffectsVolume(float v) override { t_->SetEffectsVolume(v); }
    float EffectsVolume() const override { return t_->EffectsVolume(); }
    void SetMasterVolume(float v) override { t_->SetMasterVolume(v); }
    float MasterVolume() const override { return t_->MasterVolume(); }
    void StopAll() override { t_->StopAll(); }
    void PauseAll() override { t_->PauseAll(); }
    void ResumeAll() override { t_->ResumeAll(); }
    void Update(float dt) override { t_->Update(dt); }

private:
    IAudioBackend* t_;
};

const Color kVictoryColor{1.0f, 0.86f, 0.3f, 1};
const Color kDefeatColor{0.95f, 0.35f, 0.3f, 1};
constexpr double kRestartDelay = 3.0;  // seconds the result stays on screen in --level mode

}  // namespace

DesktopGame::DesktopGame() = default;
DesktopGame::~DesktopGame() {
    Shutdown();
}

bool DesktopGame::Init(const AppOptions& options, std::string* error) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    options_ = options;
    const auto t0 = Clock::now();
    renderer_ = std::make_unique<GlRenderer>();
    if (!renderer_->Init()) {
        if (error) *error = "the renderer could not start (see the log)";
        return false;
    }
    Log::Infof("Renderer: {}", renderer_->glInfo());
    const auto t1 = Clock::now();
    if (options.audio) audio_ = OpenAlAudio::Open();
    const auto t2 = Clock::now();
    const bool ok = StartWorld(error);
    Log::Infof("Game start: renderer {:.0f} ms, audio {:.0f} ms, world {:.0f} ms", ms(t0, t1), ms(t1, t2),
               ms(t2, Clock::now()));
    return ok;
}

bool DesktopGame::StartWorld(std::string* error) {
    accumulator_ = 0;
    finishedFor_ = -1;
    if (!options_.levelFile.empty()) {
        // One level file, built and stepped as the simulator does; it starts again when it ends.
        std::ifstream in(options_.levelFile, std::ios::binary);
        if (!in) {
            if (error) *error = options_.levelFile + ": cannot read the level file";
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        SimOptions so;
        so.levelFile = options_.levelFile;
        so.dt = kStep;
        so.seed = options_.seed;
        so.seconds = 1e9;
        so.continueAfterEnd = true;
        so.prefsDir = options_.dataDir;
        if (!session_) session_ = std::make_unique<SimSession>();
        std::string problem;
        if (!session_->Begin(so, {text.str(), options_.levelFile}, &problem)) {
            if (error) *error = problem;
            return false;
        }
    } else {
        // The campaign through the game flow: boot scene, tuning, then the player's current level; the
        // flow moves on to the next level after a win and retries after a loss.
        Engine::Reset();
        if (!options_.dataDir.empty()) {
            // The store says what is wrong, and keeps retrying where that can help.
            if (!PreferenceStore::Open(options_.dataDir))
                Log::Warningf("{}: progress cannot be saved there for now", options_.dataDir);
        } else if (!PreferenceStore::OpenDefault()) {
            Log::Warning("Progress cannot be saved for now");
        }
        Tamber::Initialize();
        // The language chosen in the settings, unless --lang chose one for this run.
        if (options_.lang.empty()) SettingsUi::ApplySavedLanguage();
        GameFlowScenes::Register();
        GameUi::Install();
        SettingsUi::Desktop().setFullscreen = [this](bool on) { fullscreenRequest_ = on; };
        SettingsUi::Desktop().isFullscreen = [this] { return fullscreen_; };
        GameObject* audioObject = GameObject::Create("AudioManager");
        audioObject->AddComponent<AudioManager>();
        GameObject::DontDestroyOnLoad(audioObject);
        Engine::Get().LoadScene(SceneNames::kPreload);
    }
    if (audio_) Audio::SetBackend(std::make_unique<AudioForwarder>(audio_.get()));
    InstallNotifications();
    // The screens' quit and the restart of a level no game flow plays come back here.
    if (GameUi* ui = GameUi::Instance()) {
        ui->OnQuitRequested.Add([this] { quitRequested_ = true; });
        ui->OnRestartRequested.Add([this] { restartRequested_ = true; });
    }
    started_ = true;
    return true;
}

void DesktopGame::InstallNotifications() {
    // The ready notification of the power-ups goes to the log (the desktop has nothing to deliver it);
    // the sender is installed once the tuning says whether power-ups are on.
    auto start = [] { NotificationManager::Start(std::make_unique<DesktopNotificationSender>()); };
    if (RemoteConfigLoader::IsInitialized()) start();
    RemoteConfigLoader::OnInitFinishedEvent.Remove(tuningListener_);
    tuningListener_ = RemoteConfigLoader::OnInitFinishedEvent.Add(start);
    Input::OnFocus().Remove(focusListener_);
    focusListener_ = Input::OnFocus().Add([](bool focused) {
        if (focused) NotificationManager::OnApplicationResumed();
    });
}

bool DesktopGame::SavedFullscreen() const {
    return SettingsUi::SavedFullscreen();
}

std::optional<bool> DesktopGame::TakeFullscreenRequest() {
    std::optional<bool> r = fullscreenRequest_;
    fullscreenRequest_.reset();
    return r;
}

bool DesktopGame::MainMenuShown() const {
    GameUi* ui = GameUi::Instance();
    if (!ui) return false;
    for (BaseScreenUi* s : ui->Screens())
        if (s->ScreenClass() == std::string_view(MainMenuUi::kScreenClass) && s->isShown()) return true;
    return false;
}

void DesktopGame::RestartLevel() {
    if (session_) {
        std::string error;
        if (!StartWorld(&error)) Log::Errorf("Restart failed: {}", error);
    } else if (GameManager* gm = GameManager::Instance()) {
        gm->OnRestartPressed();
    }
}

void DesktopGame::ForceResult(bool win) {
    LevelManager* lm = LevelManager::Instance();
    if (!lm || lm->GameFinished()) return;
    std::vector<Building*> buildings;
    for (const Ref<Building>& ref : lm->buildings())
        if (Building* b = ref.Get()) buildings.push_back(b);
    for (Building* b : buildings) {
        const BuildingTeam target = win ? BuildingTeam::BLUE : BuildingTeam::RED;
        if (b->team == target || (!win && b->team != BuildingTeam::BLUE)) continue;
        const BuildingTeam old = b->team;
        b->SetTeam(target);
        b->DisconnectAll();
        b->OnCaptured.Invoke(b, old, nullptr);
    }
}

void DesktopGame::StepWorld() {
    if (session_)
        session_->Step();
    else
        Engine::Get().Tick(kStep);
}

void DesktopGame::Update(double realSeconds, int screenWidth, int screenHeight) {
    if (!started_ || paused_) return;
    // Input picks with the window's own size: set it before the frame that delivers the events.
    Camera::SetScreenSize({static_cast<float>(screenWidth), static_cast<float>(screenHeight)});
    accumulator_ += std::min(realSeconds, 0.25);
    auto t0 = std::chrono::steady_clock::now();
    int steps = 0;
    while (accumulator_ >= kStep && steps < kMaxStepsPerFrame) {
        StepWorld();
        accumulator_ -= kStep;
        ++steps;
    }
    if (steps == kMaxStepsPerFrame) accumulator_ = 0;  // too slow to keep up: drop the backlog
    // A store that could not save (a full disk, a read-only folder) tries again every few seconds.
    PreferenceStore::RetryIfDue();
    auto t1 = std::chrono::steady_clock::now();
    if (steps > 0) simMs_ = std::chrono::duration<double, std::milli>(t1 - t0).count() / steps;
    stepsLastFrame_ = steps;
    Audio::Backend().Update(static_cast<float>(realSeconds));

    if (restartRequested_) {
        // Asked for inside a frame of the world: rebuild it between frames.
        restartRequested_ = false;
        RestartLevel();
    }
    if (session_ && session_->Finished()) {
        finishedFor_ = finishedFor_ < 0 ? 0 : finishedFor_ + realSeconds;
        if (finishedFor_ >= kRestartDelay) {
            std::string error;
            if (!StartWorld(&error)) Log::Errorf("Restart failed: {}", error);
        }
    }
    UpdateBanner(realSeconds);
    UpdateOverlay(realSeconds);
}

void DesktopGame::UpdateBanner(double /*realSeconds*/) {
    // A level file played alone says how it ended before it starts again; the campaign has its HUD and
    // result screens for that.
    LevelManager* lm = LevelManager::Instance();
    if (session_ && lm && lm->GameFinished()) {
        const bool won = lm->CheckVictory();
        renderer_->SetBanner(won ? "Victory!" : "Defeat", won ? kVictoryColor : kDefeatColor);
        return;
    }
    renderer_->SetBanner("");
}

void DesktopGame::UpdateOverlay(double realSeconds) {
    frameTimes_.push_back(realSeconds * 1000.0);
    while (frameTimes_.size() > 60) frameTimes_.pop_front();
    if (!overlay_) {
        renderer_->SetOverlay({});
        return;
    }
    double avg = std::accumulate(frameTimes_.begin(), frameTimes_.end(), 0.0) /
                 static_cast<double>(frameTimes_.size());
    double worst = *std::max_element(frameTimes_.begin(), frameTimes_.end());
    const RenderStats& s = renderer_->stats();
    int units = session_ ? session_->AliveUnits() : s.units;
    renderer_->SetOverlay({
        fmt::format("frame {:.1f} ms ({:.0f} fps), worst {:.1f}", avg, avg > 0 ? 1000.0 / avg : 0.0, worst),
        fmt::format("simulation {:.2f} ms/step, {} steps", simMs_, stepsLastFrame_),
        fmt::format("render: scene {:.2f} ms, submit {:.2f} ms", s.buildMs, s.drawMs),
        fmt::format("draw calls {}, instances {}, triangles {}", s.drawCalls, s.instances, s.triangles),
        fmt::format("UI quads {}, UI draw calls {}", s.uiQuads, s.uiBatches),
        fmt::format("live units {}", units),
    });
}

const RenderStats* DesktopGame::renderStats() const {
    return renderer_ ? &renderer_->stats() : nullptr;
}

void DesktopGame::Render(int width, int height) {
    if (renderer_) renderer_->Render(nullptr, width, height);
}

void DesktopGame::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused)
        Audio::Backend().PauseAll();
    else
        Audio::Backend().ResumeAll();
    accumulator_ = 0;
}

void DesktopGame::Shutdown() {
    if (!started_ && !renderer_ && !audio_) return;
    // Reverse order of Init: the world (quit notices first), then the sound output, then the renderer.
    if (started_) {
        Engine::Get().Quit();
        if (session_) session_->End();
        Engine::Reset();
        started_ = false;
    }
    session_.reset();
    SettingsUi::Desktop() = {};
    Audio::SetBackend(nullptr);
    audio_.reset();
    renderer_.reset();
}

}  // namespace lf
