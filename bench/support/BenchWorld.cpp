/*
 * Puts the process-wide state back to a known start and brings a level to the point just after
 * play is pressed. The string overload of StartLevel only wraps its text in a request and passes
 * it to the other. Neither overload calls FreshWorld, so a benchmark that needs a repeatable start
 * calls it first.
 */
#include "BenchWorld.h"

#include <fstream>
#include <sstream>

#include "battle/BattleClock.h"
#include "battle/LevelManager.h"
#include "levels/JSONLevelLoader.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "powerups/PowerUpData.h"
#include "progression/GameManager.h"
#include "services/NotificationManager.h"
#include "services/Tuning.h"

namespace lf::bench {

void FreshWorld() {
    Engine::Reset();
    RemoteConfigLoader::Reset();
    BattleClock::Reset();
    GameManager::ResetShared();
    Tamber::Reset();
    PreferenceStore::OpenInMemory();
    PowerUpData::ResetRegistry();
    NotificationManager::Reset();
    Random::InitState(1);
    Camera::SetScreenSize({1080, 1920});
    Log::SetStderrLevel(LogLevel::Error);
}

std::string ReadBenchFile(const std::string& name) {
    // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
    // string, with no error.
    std::ifstream in(std::string(LF_BENCH_DATA) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

LevelScene StartLevel(const LevelRequest& request) {
    LevelScene scene = BuildLevelScene(request);
    scene.levelManager->requireGameManager = false;
    Engine::Get().Tick(kDt);
    Engine::Get().Tick(kDt);
    scene.levelManager->OnPlayPressed(false);
    return scene;
}

LevelScene StartLevel(const std::string& levelData) {
    LevelRequest request;
    request.levelData = levelData;
    request.levelName = "bench";
    return StartLevel(request);
}

}  // namespace lf::bench
