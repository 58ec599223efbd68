// The simulator's --ui run.
#include "app/sim/UiRun.h"

#include <cmath>

#include <fmt/format.h>

#include "ai/AutoplayPlayer.h"
#include "app/sim/SimPowerUps.h"
#include "app/sim/SimUi.h"
#include "battle/Building.h"
#include "battle/LevelManager.h"
#include "economy/Rewards.h"
#include "levels/LevelScene.h"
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
// Rounds to four decimals to keep times short in the output: 1/60 = 0.016666… becomes 0.0167. Only
// reported times pass through here, not the ones that decide when something is due.
double Round(double t) {
    return std::round(t * 10000.0) / 10000.0;
}
}  // namespace

// All state of one run. The listeners set up in Begin keep a plain pointer to this object, so it
// must stay alive and in place until End has removed them.
struct UiSession::Impl {
    SimOptions opts;
    std::vector<SimAction> actions;
    // Index of the first action not yet carried out; it only moves forward.
    size_t next = 0;
    uint64_t frames = 0;
    std::vector<std::string> events;
    SimWaitingTaps waiting;
    int analyticsListener = 0, minigameListener = 0, screenListener = 0, levelListener = 0,
        tuningListener = 0;
    SimPowerUpWatch powerWatch;
    // Set once the world has been reset and cleared by End, which does nothing while it is false.
    bool begun = false;

    // Time is computed from the frame count instead of being summed, so rounding errors do not
    // pile up over a long run.
    double Now() const { return static_cast<double>(frames) * opts.dt; }
    // Puts the time first and copies the event's members after it in their order, then stores the
    // line as text, so later changes in the game cannot alter it.
    void Record(Json e) {
        Json line = Json::Object();
        line.Set("t", Json(Round(Now())));
        for (const JsonMember& m : e.Members()) line.Set(m.key, m.value);
        events.push_back(line.Dump());
    }
    SimRecord Recorder() {
        return [this](Json e) { Record(std::move(e)); };
    }
};

UiSession::UiSession() : impl_(std::make_unique<Impl>()) {}
UiSession::~UiSession() {
    End();
}

bool UiSession::Begin(const SimOptions& opts, std::string* error) {
    // An earlier run must be ended before its state is replaced below, because its listeners still
    // point into it.
    End();
    impl_ = std::make_unique<Impl>();
    Impl& s = *impl_;
    s.opts = opts;
    // The actions are parsed before the world is touched, so a bad file returns with nothing to
    // tear down.
    if (!opts.actionsFile.empty()) {
        auto parsed = ParseActions(opts.actionsFile, error);
        if (!parsed) return false;
        s.actions = std::move(*parsed);
    }
    ResetHeadlessWorld(opts, true);
    // Set before the tuning is applied, so that a failure there is still undone by End.
    s.begun = true;
    if (!opts.tuningFile.empty() && !ApplyTuning(opts.tuningFile, error)) return false;

    // Boot as the desktop game does (with the computer on the player's side when asked).
    GameFlowScenes::Register();
    // The replacement builds the level as usual and then adds the computer player, so each level
    // scene built through it gets one. End puts the default builder back.
    if (opts.autoplay)
        GameFlowScenes::SetLevelSceneBuilder([](const LevelRequest& r) {
            BuildLevelScene(r);
            GameObject::Create("Autoplay")->AddComponent<AutoplayPlayer>();
        });
    Impl* self = &s;
    // Added before Tamber::Initialize below, so that events sent during the initialisation are
    // recorded too.
    s.analyticsListener = Tamber::OnAnalyticsEvent().Add([self](const AnalyticsEvent& e) {
        Json props = Json::Object();
        for (const auto& [k, v] : e.properties) props.Set(k, v.ToJson());
        Json providers = Json::Array();
        for (const auto& p : e.providers) providers.Push(p);
        self->Record(Json::FromMembers(
            {{"event", "analytics"}, {"name", e.name}, {"providers", providers}, {"properties", props}}));
    });
    s.minigameListener = EconomyBridge::MinigameRequested.Add(
        [self](const std::string& placement, const std::string& minigame) {
            self->Record(
                Json::FromMembers({{"event", "minigame"}, {"placement", placement}, {"minigame", minigame}}));
        });
    Tamber::Initialize();
    GameObject* audio = GameObject::Create("AudioManager");
    // The boot loads scenes one after another; without this the audio object would go with the
    // scene it was created in.
    GameObject::DontDestroyOnLoad(audio);
    audio->AddComponent<AudioManager>();
    GameUi::Install();
    s.screenListener = SubscribeScreenEvents(s.Recorder());
    // Power-ups, hazards, airships and the ready notification (its sender is installed once the boot
    // scene has loaded the tuning).
    s.powerWatch.Begin(s.Recorder());
    s.tuningListener =
        RemoteConfigLoader::OnInitFinishedEvent.Add([self] { self->powerWatch.Begin(self->Recorder()); });
    // The inner handlers are added to each manager as it is created, so a run that passes through
    // several levels reports all of them.
    s.levelListener = LevelManager::Created.Add([self](LevelManager* lm) {
        self->Record(Json::FromMembers({{"event", "levelCreated"}, {"levelNumber", lm->LevelNumber}}));
        lm->BuildingCaptured.Add([self](Building* b, BuildingTeam oldTeam, Building*) {
            self->Record(Json::FromMembers({{"event", "captured"},
                                            {"building", b->id},
                                            {"oldTeam", static_cast<int>(oldTeam)},
                                            {"newTeam", static_cast<int>(b->team)}}));
        });
        self->powerWatch.Watch(*lm);
        lm->LevelEnded.Add(LevelEndPhase::Observers, "Simulator", [self](const LevelOutcome& o) {
            self->Record(Json::FromMembers({{"event", o.Won() ? "levelComplete" : "levelFailed"}}));
        });
    });
    // Comes last so that every listener is in place when the first scene starts.
    Engine::Get().LoadScene(SceneNames::kPreload);
    return true;
}

void UiSession::Step() {
    Impl& s = *impl_;
    // Actions give points in the world, while input takes screen points. The conversion uses the
    // camera as it stands when the action runs; without a camera the point becomes (0, 0).
    auto screenPoint = [](const Vector3& world) {
        const Camera* cam = Camera::main();
        if (!cam) return Vector2(0);
        const Vector3 p = cam->WorldToScreenPoint(world);
        return Vector2(p.x, p.y);
    };
    const SimRecord record = s.Recorder();
    // Comes before any new tap: all taps share one finger, so the old Up must be queued ahead of
    // the next Down.
    SimReleaseTaps();
    // Stops at the first action not yet due, which requires the list to be in time order. With dt
    // = 0.05 an action at 0.1 runs in the third step, when two frames have been counted, and the
    // tolerance keeps rounding from pushing it to the fourth.
    while (s.next < s.actions.size() && s.actions[s.next].t <= s.Now() + 1e-9) {
        const SimAction& a = s.actions[s.next++];
        using Op = SimAction::Op;
        switch (a.op) {
            case Op::Tap:
                // A waiting tap is held until its button can be pressed; a plain one is tried now,
                // and a refusal is recorded.
                if (a.wait)
                    s.waiting.Add(a.name, a.after);
                else
                    SimTap(a.name, record);
                break;
            case Op::Forward:
                s.waiting.Add({}, a.after);
                break;
            case Op::Key:
                // Any key name other than "escape" acts as pause.
                Input::PushKey(a.name == "escape" ? Key::Back : Key::Pause);
                break;
            case Op::Press:
                // Finger 0 is the battle's own, apart from the finger used for button taps, so a
                // drag can be held while a button is tapped. The action must carry at least one
                // point.
                Input::Push({PointerEvent::Type::Down, 0, screenPoint(a.points.front())});
                break;
            case Op::Move:
                Input::Push({PointerEvent::Type::Move, 0, screenPoint(a.points.front())});
                break;
            case Op::Release:
                Input::Push({PointerEvent::Type::Up, 0, screenPoint(a.points.front())});
                break;
            case Op::Power:
                SimFirePower(a, record);
                break;
            default:
                s.Record(Json::FromMembers(
                    {{"event", "actionSkipped"},
                     {"why", "a --ui run takes tap, forward, key, press, move, release and power"}}));
                break;
        }
    }
    // Runs after the due actions, so a waiting tap added in this very step can fire before the
    // tick if its button is ready and it has no delay.
    if (!s.waiting.Empty()) s.waiting.Step(s.Now(), record);
    Engine::Get().Tick(s.opts.dt);
    // Counted after the tick, so what happens during a frame is stamped with the time at which
    // that frame began; events of the first step carry 0.
    ++s.frames;
}

double UiSession::Time() const {
    return impl_->Now();
}

// Reads the live game objects as well as the recorded run, so it has to be called before End. It
// changes nothing in the session and may be called between steps.
void UiSession::Collect(SimResult& out) const {
    const Impl& s = *impl_;
    out.time = s.Now();
    out.frames = s.frames;
    out.events = s.events;
    out.screens = DumpScreens();
    const GameManager* gm = GameManager::Instance();
    const LevelManager* lm = LevelManager::Instance();
    // Without a level, for example on the home screen, the result is "playing" as well.
    out.result = lm && lm->GameFinished() ? (lm->Outcome().Won() ? "won" : "lost") : "playing";
    out.state = Json::FromMembers({
        {"time", Json(Round(out.time))},
        {"frames", Json(static_cast<double>(s.frames))},
        {"level", lm ? Json::FromMembers({{"levelNumber", lm->LevelNumber},
                                          {"playing", lm->IsPlayStarted() && !lm->GameFinished()},
                                          {"paused", lm->IsPaused()}})
                     : Json()},
        {"timeScale", Json(static_cast<double>(Time::timeScale()))},
        {"gameSpeed", Json(static_cast<double>(GameManager::GameSpeed()))},
        {"progress",
         Json::FromMembers({{"LevelProgress", gm ? gm->LevelProgress() : PrefsKeys::CurrentLevel.Get()},
                            {"Coins", gm ? gm->Coins() : PrefsKeys::Coins.Get()},
                            {"Crowns", gm ? gm->Crowns() : PrefsKeys::Crowns.Get()},
                            {"CurrentWinStreak", PrefsKeys::CurrentWinStreak.Get()}})},
        {"history", lm ? MatchHistoryJson(lm->history) : Json()},
        {"screens", out.screens},
    });
}

void UiSession::End() {
    // May be called repeatedly: Begin, the destructor and SimRunUi all call it, and only the first
    // call after a started run has an effect.
    if (!impl_ || !impl_->begun) return;
    Impl& s = *impl_;
    GameUi::ScreenShownChanged.Remove(s.screenListener);
    RemoteConfigLoader::OnInitFinishedEvent.Remove(s.tuningListener);
    s.powerWatch.End();
    LevelManager::Created.Remove(s.levelListener);
    Tamber::OnAnalyticsEvent().Remove(s.analyticsListener);
    EconomyBridge::MinigameRequested.Remove(s.minigameListener);
    GameFlowScenes::SetLevelSceneBuilder(nullptr);
    s.begun = false;
    // Reset only after the listeners are gone, so that tearing down the scenes records no further
    // events.
    Engine::Reset();
    Clock::SetReal();
    Tamber::SetClock(nullptr);
}

int SimRunUi(const SimOptions& opts, SimResult& out) {
    out = SimResult{};
    UiSession session;
    std::string error;
    if (!session.Begin(opts, &error)) {
        // Needed even after a failed start, since a bad tuning file is found when the world has
        // already been reset.
        session.End();
        out.exitCode = 3;
        out.error = error;
        return 3;
    }
    // A partial last frame is played in full: 1 second at a step of 0.3 gives 4 frames. The small
    // term keeps a quotient a hair above a whole number from adding a frame.
    const uint64_t maxFrames = static_cast<uint64_t>(std::ceil(opts.seconds / opts.dt - 1e-9));
    for (uint64_t f = 0; f < maxFrames; ++f) session.Step();
    session.Collect(out);
    session.End();
    return 0;
}

}  // namespace lf
