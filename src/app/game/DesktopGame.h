// The game in a window: the world it plays (the campaign through the game flow, or one level file run by
// the simulator's level session and restarted when it ends), the fixed-step clock that drives it, the
// renderer, the sound output and the debug overlay. main.cpp owns the window and the frame loop.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "app/game/AppOptions.h"
#include "platform/Object.h"

namespace lf {

class GlRenderer;
struct RenderStats;
class LevelManager;
class OpenAlAudio;
class SimSession;

class DesktopGame {
public:
    static constexpr double kStep = 1.0 / 60.0;  // simulation step, seconds
    static constexpr int kMaxStepsPerFrame = 5;  // a slow frame does not make the game run away

    DesktopGame();
    ~DesktopGame();

    // With the window's GL context current: renderer, sound, saved data and the first level.
    bool Init(const AppOptions& options, std::string* error);
    // Runs as many fixed steps as realSeconds of real time allow.
    void Update(double realSeconds, int screenWidth, int screenHeight);
    void Render(int width, int height);
    // While the window is minimised: sounds pause and the clock forgets the time away.
    void SetPaused(bool paused);
    void ToggleOverlay() { overlay_ = !overlay_; }
    void RestartLevel();
    // Debug keys: every building changes hands (to the player to win, away from it to lose), through
    // the same capture event a unit raises, so the level ends as it would in play.
    void ForceResult(bool win);
    // Tears the world down (progress is already saved: every change is written when it is made).
    void Shutdown();
    // The player quit through the screens (the pause overlay's quit, confirmed).
    bool QuitRequested() const { return quitRequested_; }
    // What the renderer drew in the last frame (null before Init).
    const RenderStats* renderStats() const;
    // The settings' window mode: the saved choice, a change asked for since the last call, and the
    // window's state after the program applied it.
    bool SavedFullscreen() const;
    std::optional<bool> TakeFullscreenRequest();
    void SetFullscreenState(bool fullscreen) { fullscreen_ = fullscreen; }
    // The main menu is on screen (the cold-start figure).
    bool MainMenuShown() const;

private:
    bool StartWorld(std::string* error);
    void InstallNotifications();
    int tuningListener_ = 0;
    int focusListener_ = 0;
    void StepWorld();
    void UpdateBanner(double realSeconds);
    void UpdateOverlay(double realSeconds);

    AppOptions options_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<OpenAlAudio> audio_;
    std::unique_ptr<SimSession> session_;  // --level mode
    double accumulator_ = 0;
    double finishedFor_ = -1;  // real seconds since the single level ended (-1: playing)
    bool paused_ = false;
    bool quitRequested_ = false;
    bool restartRequested_ = false;
    bool overlay_ = false;
    bool started_ = false;
    bool fullscreen_ = false;
    std::optional<bool> fullscreenRequest_;
    std::deque<double> frameTimes_;
    double simMs_ = 0;
    int stepsLastFrame_ = 0;
};

}  // namespace lf
