// The simulator's --ui run.
#include "app/sim/UiRun.h"

#include <cmath>

#include <fmt/format.h>

#include "app/sim/SimPowerUps.h"
#include "app/sim/SimUi.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "progression/GameFlowScenes.h"
#include "progression/GameManager.h"
#include "services/AudioManager.h"
#include "services/PrefsKeys.h"
#include "services/Tuning.h"
#include "ui/GameUi.h"

namespace lf {

namespace {
double Round(double t) {
    return std::round(t * 10000.0) / 10000.0;
}
}  // namespace

int SimRunUi(const SimOptions& opts, SimResult& out) {
    out = SimResult{};
    std::string error;
    std::vector<SimAction> actions;
    if (!opts.actionsFile.empty()) {
        auto parsed = ParseActions(opts.actionsFile, &error);
        if (!parsed) {
            out.exitCode = 3;
            out.error = error;
            return 3;
        }
        actions = std::move(*parsed);
    }
    ResetHeadlessWorld(opts, true);
    if (!opts.tuningFile.empty() && !ApplyTuning(opts.tuningFile, &error)) {
        out.exitCode = 3;
        out.error = error;
        return 3;
    }

    uint64_t frames = 0;
    auto now = [&] { return static_cast<double>(frames) * opts.dt; };
    std::vector<std::string>& events = out.events;
    auto record = [&](Json e) {
        Json line = Json::Object();
        line.Set("t", Json(Round(now())));
        for (const JsonMember& m : e.Members()) line.Set(m.key, m.value);
        events.push_back(line.Dump());
    };

    // Boot as the desktop game does.
    GameFlowScenes::Register();
    Tamber::Initialize();
    GameObject* audio = GameObject::Create("AudioManager");
    GameObject::DontDestroyOnLoad(audio);
    audio->AddComponent<AudioManager>();
    GameUi::Install();
    const int screenListener = SubscribeScreenEvents(record);
    // Power-ups, hazards, airships and the ready notification (its sender is installed once the boot
    // scene has loaded the tuning).
    SimPowerUpWatch powerWatch;
    powerWatch.Begin(record);
    const int tuningListener = RemoteConfigLoader::OnInitFinishedEvent.Add([&] { powerWatch.Begin(record); });
    const int levelListener = LevelManager::Created.Add([&](LevelManager* lm) {
        record(Json::FromMembers({{"event", "levelCreated"}, {"levelNumber", lm->LevelNumber}}));
        lm->BuildingCaptured.Add([&](Building* b, BuildingTeam oldTeam, Building*) {
            record(Json::FromMembers({{"event", "captured"},
                                      {"building", b->id},
                                      {"oldTeam", static_cast<int>(oldTeam)},
                                      {"newTeam", static_cast<int>(b->team)}}));
        });
        powerWatch.Watch(*lm);
        lm->LevelEnded.Add(LevelEndPhase::Observers, "Simulator", [&](const LevelOutcome& o) {
            record(Json::FromMembers({{"event", o.Won() ? "levelComplete" : "levelFailed"}}));
        });
    });
    Engine::Get().LoadScene(SceneNames::kPreload);

    auto screenPoint = [](const Vector3& world) {
        const Camera* cam = Camera::main();
        if (!cam) return Vector2(0);
        const Vector3 s = cam->WorldToScreenPoint(world);
        return Vector2(s.x, s.y);
    };
    const uint64_t maxFrames = static_cast<uint64_t>(std::ceil(opts.seconds / opts.dt - 1e-9));
    size_t next = 0;
    while (frames < maxFrames) {
        SimReleaseTaps();
        while (next < actions.size() && actions[next].t <= now() + 1e-9) {
            const SimAction& a = actions[next++];
            using Op = SimAction::Op;
            switch (a.op) {
                case Op::Tap: SimTap(a.name, record); break;
                case Op::Key: Input::PushKey(a.name == "escape" ? Key::Back : Key::Pause); break;
                case Op::Press: Input::Push({PointerEvent::Type::Down, 0, screenPoint(a.points.front())}); break;
                case Op::Move: Input::Push({PointerEvent::Type::Move, 0, screenPoint(a.points.front())}); break;
                case Op::Release: Input::Push({PointerEvent::Type::Up, 0, screenPoint(a.points.front())}); break;
                case Op::Power:
                    SimFirePower(a, record);
                    break;
                default:
                    record(Json::FromMembers(
                        {{"event", "actionSkipped"},
                         {"why", "a --ui run takes tap, key, press, move, release and power"}}));
                    break;
            }
        }
        Engine::Get().Tick(opts.dt);
        ++frames;
    }

    out.time = now();
    out.frames = frames;
    out.screens = DumpScreens();
    const GameManager* gm = GameManager::Instance();
    const LevelManager* lm = LevelManager::Instance();
    out.result = lm && lm->GameFinished() ? (lm->Outcome().Won() ? "won" : "lost") : "playing";
    out.state = Json::FromMembers({
        {"time", Json(Round(out.time))},
        {"frames", Json(static_cast<double>(frames))},
        {"level", lm ? Json::FromMembers({{"levelNumber", lm->LevelNumber},
                                          {"playing", lm->IsPlayStarted() && !lm->GameFinished()},
                                          {"paused", lm->IsPaused()}})
                     : Json()},
        {"timeScale", Json(static_cast<double>(Time::timeScale()))},
        {"gameSpeed", Json(static_cast<double>(GameManager::GameSpeed()))},
        {"progress", Json::FromMembers({{"LevelProgress", gm ? gm->LevelProgress() : PrefsKeys::CurrentLevel.Get()},
                                        {"Coins", gm ? gm->Coins() : PrefsKeys::Coins.Get()}})},
        {"screens", out.screens},
    });
    GameUi::ScreenShownChanged.Remove(screenListener);
    RemoteConfigLoader::OnInitFinishedEvent.Remove(tuningListener);
    powerWatch.End();
    LevelManager::Created.Remove(levelListener);
    Engine::Reset();
    Clock::SetReal();
    Tamber::SetClock(nullptr);
    return 0;
}

}  // namespace lf
