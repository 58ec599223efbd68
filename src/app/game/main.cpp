// lumenfall: the game in a desktop window, or (with --screenshot / --bench-frames) one level drawn
// offscreen. Set up, loop (events, pause while minimised, update, render, swap), shut down in reverse
// order.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/game/AppOptions.h"
#include "app/game/DesktopGame.h"
#include "app/game/GameWindow.h"
#include "app/game/Screenshot.h"
#include "platform/Log.h"

#if defined(__SANITIZE_ADDRESS__)
// Mesa's GL driver keeps allocations past exit that the leak checker would report as ours.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
#endif

int main(int argc, char** argv) {
    const auto programStart = std::chrono::steady_clock::now();
    bool firstFrameShown = false;
    using Clock = std::chrono::steady_clock;
    std::string error;
    auto options = lf::ParseAppOptions(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!options) {
        std::fprintf(error.empty() ? stdout : stderr, "%s%s%s",
                     error.empty() ? "" : "lumenfall: ", error.c_str(), error.empty() ? "" : "\n");
        std::fputs(lf::AppUsage(), error.empty() ? stdout : stderr);
        return error.empty() ? 0 : 2;
    }
    if (options->verbose) lf::Log::SetStderrLevel(lf::LogLevel::Info);
    if (!options->screenshot.empty()) return lf::RunScreenshot(*options);
    if (options->benchFrames > 0) return lf::RunFrameBenchmark(*options);

    // Set up: the window and its GL context, then the game on top of them.
    lf::GameWindow window;
    if (!window.Create(*options, &error)) {
        std::fprintf(stderr, "lumenfall: %s\n", error.c_str());
        return 1;
    }
    if (!options->mouseScript.empty() && !window.LoadMouseScript(options->mouseScript, &error)) {
        std::fprintf(stderr, "lumenfall: %s\n", error.c_str());
        return 2;
    }
    const auto windowReady = std::chrono::steady_clock::now();
    lf::DesktopGame game;
    const bool gameReady = game.Init(*options, &error);
    lf::Log::Infof("Start-up: window {:.0f} ms, game {:.0f} ms",
                   std::chrono::duration<double, std::milli>(windowReady - programStart).count(),
                   std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - windowReady).count());
    if (!gameReady) {
        std::fprintf(stderr, "lumenfall: %s\n", error.c_str());
        return 1;
    }
    // The window mode saved in the settings, unless the command line chose one.
    if (!options->windowModeGiven && game.SavedFullscreen()) window.SetFullscreen(true);
    game.SetFullscreenState(window.IsFullscreen());
    bool menuShownLogged = false;

    const auto framePeriod = std::chrono::microseconds(1000000 / std::max(30, window.refreshRate()));
    auto last = Clock::now();
    for (;;) {
        // Events: pointer input is queued for the next simulation step.
        lf::WindowEvents events = window.PollEvents();
        if (events.quit || game.QuitRequested()) break;
        if (events.toggleOverlay) game.ToggleOverlay();
        if (events.skipLevel) game.RestartLevel();
        if (events.forceResult) game.ForceResult(events.forceResult > 0);
        if (std::optional<bool> full = game.TakeFullscreenRequest()) {
            window.SetFullscreen(*full);
            game.SetFullscreenState(window.IsFullscreen());
        }

        // Minimised: nothing moves, no time passes for the game.
        game.SetPaused(events.minimised);
        if (events.minimised) {
            window.WaitEvent(100);
            last = Clock::now();
            continue;
        }

        // Update at the fixed step for the real time that passed, then draw and show the frame.
        auto now = Clock::now();
        game.Update(std::chrono::duration<double>(now - last).count(), window.drawableWidth(),
                    window.drawableHeight());
        last = now;
        game.Render(window.drawableWidth(), window.drawableHeight());
        if (!options->captureFile.empty() && window.SecondsOpen() >= options->captureAt) {
            // --capture: the frame just drawn goes to a file and the run ends (checks under Xvfb).
            if (!window.SaveBackBuffer(options->captureFile, &error))
                std::fprintf(stderr, "lumenfall: %s: %s\n", options->captureFile.c_str(), error.c_str());
            break;
        }
        window.Swap();
        if (!firstFrameShown) {
            // Cold start: from the program's start to the first frame on screen (atlas, fonts, sounds loaded).
            firstFrameShown = true;
            lf::Log::Infof("First frame drawn {:.0f} ms after start",
                           std::chrono::duration<double, std::milli>(Clock::now() - programStart).count());
        }
        if (!menuShownLogged && game.MainMenuShown()) {
            menuShownLogged = true;
            lf::Log::Infof("Main menu on screen {:.0f} ms after start",
                           std::chrono::duration<double, std::milli>(Clock::now() - programStart).count());
        }

        // Without vsync, hold the frame rate to the display's refresh.
        if (!window.vsync()) std::this_thread::sleep_until(now + framePeriod);
    }

    // Shut down in reverse order: the game (its world and sound), then the window.
    game.Shutdown();
    window.Destroy();
    return 0;
}
