// Offscreen runs of one level, with no window and no X server (EGL on Mesa's surfaceless platform, an
// FBO as the target): the level is built and stepped exactly as the simulator does it, then drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/game/AppOptions.h"

namespace lf {

struct ShotRequest {
    std::string levelFile;
    std::string actionsFile;  // optional, the simulator's action format
    std::string tuningFile;   // optional, tuning records over the shipped ones
    int seed = 1;
    int levelNumber = 1;
    int width = 540;
    int height = 960;
    int msaa = 4;
};

// Renders the level at each of the moments (simulated seconds, ascending) into RGBA images (rows from
// the top). On failure returns false with *error saying why; exit code 3 for unusable files, 4 when no
// GL context can be made.
struct ShotResult {
    std::vector<std::vector<uint8_t>> images;
    // Per moment: the main camera's view-projection and the buildings' world positions and teams, so
    // tests can look at the pixels where the buildings are.
    struct BuildingInfo {
        int id;
        int team;
        float x, y, z;
        float height;  // top of the stack
        std::vector<int> links;
        bool flying;
    };
    std::vector<std::vector<BuildingInfo>> buildings;
    std::vector<std::vector<float>> viewProjection;  // 16 floats, column-major
    std::vector<int> aliveUnits;
    int exitCode = 0;
    std::string error;
};
bool RenderLevelMoments(const ShotRequest& request, const std::vector<double>& moments, ShotResult& out);

// lumenfall --screenshot: writes the PNG; returns the process exit code.
int RunScreenshot(const AppOptions& options);
// lumenfall --bench-frames: steps and renders frames offscreen, prints timings as JSON.
int RunFrameBenchmark(const AppOptions& options);

}  // namespace lf
