// The headless level run: a fresh world, the shipped tuning with the run's overrides, a simulated clock
// and seed, the level scene built by the level scene builder, a disabled game flow object carrying the
// mode and level number (the level reads them as it would in the game), and a fixed-step loop that
// feeds the scripted actions in and records what happens.
#include "app/sim/SimRun.h"
#include "app/sim/SimPowerUps.h"
#include "app/sim/SimUi.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <fmt/format.h>

#include "battle/Avatar.h"
#include "battle/BattleClock.h"
#include "battle/Building.h"
#include "battle/Coin.h"
#include "battle/Cursor.h"
#include "battle/GameCamera.h"
#include "battle/LevelManager.h"
#include "levels/JSONLevelLoader.h"
#include "levels/LevelLayout.h"
#include "levels/LevelScene.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "platform/Random.h"
#include "platform/Tamber.h"
#include "platform/Time.h"
#include "powerups/PowerUpData.h"
#include "progression/GameManager.h"
#include "services/AnalyticsManager.h"
#include "services/AudioManager.h"
#include "services/NotificationManager.h"
#include "services/Tuning.h"
#include "services/tuning/GoldenTowerConfig.h"
#include "ui/GameUi.h"

#include "ai/AutoplayPlayer.h"
#include "ai/BattleDifficulty.h"
#include "ai/HumanPacedPlayer.h"

namespace lf {

namespace {

// A fixed start keeps runs without --now repeatable; the machine's own date never enters.
constexpr const char* kStartDate = "2026-01-01";
constexpr int kPlayPressFrame = 2;  // load on frame 0, buildings register on frame 1, play after it

// Opened as binary so that the text is byte for byte the file's on every platform, with no change
// of line ends. An empty file is not an error here and comes back as empty text. error must not be
// null.
std::optional<std::string> ReadText(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": the file cannot be opened";
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        *error = path + ": the file cannot be read";
        return std::nullopt;
    }
    return s.str();
}

// Times in the output: rounded to 0.1 ms so that 1/60 steps print short.
double RoundTime(double t) {
    // One frame of 1/60 is 0.016666…, which becomes 166.67, then 167, then 0.0167. Only the output
    // is rounded; the run itself keeps the full value.
    return std::round(t * 10000.0) / 10000.0;
}

Json Vec(const Vector3& v) {
    Json a = Json::Array();
    a.Push(Json(v.x)).Push(Json(v.y)).Push(Json(v.z));
    return a;
}

// ---- player actions ----------------------------------------------------------------------------------

}  // namespace

// The per-team numbers are objects keyed by the team's number as text. In "points", each entry's
// "teams" is a plain array in the order in which the history stores its scores.
Json MatchHistoryJson(const MatchHistory& history) {
    // Teams by number, as the rest of the state names them.
    auto perTeam = [](auto value) {
        // Asks the given function once for each of the four teams, so a team that did nothing
        // still has its entry.
        Json j = Json::Object();
        for (BuildingTeam t :
             {BuildingTeam::BLUE, BuildingTeam::RED, BuildingTeam::GREEN, BuildingTeam::YELLOW})
            j.Set(std::to_string(static_cast<int>(t)), value(t));
        return j;
    };
    Json points = Json::Array();
    for (const MatchHistory::Point& p : history.points()) {
        Json teams = Json::Array();
        for (int s : p.scores) teams.Push(s);
        points.Push(Json::FromMembers({{"t", Json(RoundTime(p.time))}, {"teams", teams}}));
    }
    return Json::FromMembers({{"interval", Json(static_cast<double>(history.interval()))},
                              {"captures", perTeam([&](BuildingTeam t) { return history.Captures(t); })},
                              {"unitsSent", perTeam([&](BuildingTeam t) { return history.UnitsSent(t); })},
                              {"points", points}});
}

// The pair is [x, z] on the ground, so y is set to 0. The finite test comes after the narrowing
// because a number such as 1e39 is finite as a double but not as a float. out may have been
// written even when the result is false.
bool ReadGroundPoint(const Json& j, Vector3& out) {
    if (!j.IsArray() || j.size() != 2 || !j[0].IsNumber() || !j[1].IsNumber()) return false;
    out = {static_cast<float>(j[0].AsFloat()), 0, static_cast<float>(j[1].AsFloat())};
    return std::isfinite(out.x) && std::isfinite(out.z);
}

// Only reads the file; all checks are in ParseActionsText, which gets the path for its messages.
std::optional<std::vector<SimAction>> ParseActions(const std::string& path, std::string* error) {
    std::string text;
    if (auto read = ReadText(path, error))
        text = std::move(*read);
    else
        return std::nullopt;
    return ParseActionsText(text, path, error);
}

// Turns the whole document into actions or refuses it at the first bad entry, so a run never
// starts with part of a script. Each branch fills only the fields that its op uses, and Fire later
// relies on what was checked here without testing again. path serves only as a label in messages,
// and error must not be null.
std::optional<std::vector<SimAction>> ParseActionsText(std::string_view text, const std::string& path,
                                                       std::string* error) {
    auto fail = [&](std::string m) -> std::optional<std::vector<SimAction>> {
        *error = path + ": " + m;
        return std::nullopt;
    };
    JsonError jerr;
    std::optional<Json> doc = Json::Parse(text, path, &jerr);
    if (!doc) {
        *error = jerr.ToString();
        // The parser's message may already name the file; the path is put in front only when it
        // does not, so it never appears twice.
        if (error->find(path) == std::string::npos) *error = path + ": " + *error;
        return std::nullopt;
    }
    if (!doc->IsArray()) return fail("the actions must be a JSON array of {\"t\", \"op\", ...} objects");
    std::vector<SimAction> actions;
    for (size_t i = 0; i < doc->size(); ++i) {
        const Json& a = (*doc)[i];
        const std::string at = fmt::format("action {}", i);
        if (!a.IsObject()) return fail(at + " is not an object");
        SimAction act;
        if (!a["t"].IsNumber() || !std::isfinite(a["t"].AsFloat()) || a["t"].AsFloat() < 0)
            return fail(at + ": \"t\" must be a number of seconds, 0 or more");
        act.t = a["t"].AsFloat();
        const std::string op = a["op"].AsString();
        // Reads both ids or neither: if one is missing or not an integer, act is left as it was.
        auto ids = [&]() -> bool {
            if (!a["from"].IsInt() || !a["to"].IsInt()) return false;
            act.from = static_cast<int>(a["from"].AsInt());
            act.to = static_cast<int>(a["to"].AsInt());
            return true;
        };
        if (op == "connect" || op == "disconnect" || op == "drag") {
            act.op = op == "connect"      ? SimAction::Op::Connect
                     : op == "disconnect" ? SimAction::Op::Disconnect
                                          : SimAction::Op::Drag;
            if (!ids())
                return fail(fmt::format("{}: \"{}\" needs integer building ids \"from\" and \"to\"", at, op));
        } else if (op == "swipe") {
            act.op = SimAction::Op::Swipe;
            const Json& pts = a["points"];
            // The list must not be empty, because Fire takes the first and last point without
            // checking. A single point is allowed and makes a press and release on the same spot.
            if (!pts.IsArray() || pts.empty())
                return fail(at + ": \"swipe\" needs \"points\", a list of [x, z] ground points");
            for (const Json& p : pts.Items()) {
                Vector3 v;
                if (!ReadGroundPoint(p, v)) return fail(at + ": every swipe point must be [x, z]");
                act.points.push_back(v);
            }
        } else if (op == "press" || op == "move" || op == "release") {
            act.op = op == "press"  ? SimAction::Op::Press
                     : op == "move" ? SimAction::Op::Move
                                    : SimAction::Op::Release;
            Vector3 v;
            // These three ops carry exactly one point, stored in the same list as a swipe's, and
            // Fire reads it as the front.
            if (!ReadGroundPoint(a["at"], v))
                return fail(fmt::format("{}: \"{}\" needs \"at\": [x, z]", at, op));
            act.points.push_back(v);
        } else if (op == "freeze" || op == "unfreeze") {
            // A tool action (screenshots, tests): freezes or thaws one building as the freeze power-up does.
            act.op = op == "freeze" ? SimAction::Op::Freeze : SimAction::Op::Unfreeze;
            if (!a["building"].IsInt())
                return fail(fmt::format("{}: \"{}\" needs an integer building id \"building\"", at, op));
            // The one id goes into both fields so that CheckActionIds, which looks at from and to,
            // needs no special case.
            act.from = act.to = static_cast<int>(a["building"].AsInt());
        } else if (op == "tap" || op == "forward") {
            if (op == "tap" && (!a["button"].IsString() || a["button"].AsString().empty()))
                return fail(at + ": \"tap\" needs the button's id, \"button\"");
            act.op = op == "tap" ? SimAction::Op::Tap : SimAction::Op::Forward;
            if (op == "tap") act.name = a["button"].AsString();
            // A forward tap always waits for its button; a tap waits when told to.
            act.wait = op == "forward";
            if (a.Contains("wait")) {
                if (!a["wait"].IsBool()) return fail(at + ": \"wait\" must be true or false");
                act.wait = a["wait"].AsBool();
            }
            // Read after "wait" so that it wins: {"wait": false, "after": 2} still waits, since a
            // delay counted from the moment the button can be pressed needs the waiting list.
            if (a.Contains("after")) {
                if (!a["after"].IsNumber() || !std::isfinite(a["after"].AsFloat()) ||
                    a["after"].AsFloat() < 0)
                    return fail(at + ": \"after\" must be a number of seconds, 0 or more");
                act.after = a["after"].AsFloat();
                act.wait = true;
            }
        } else if (op == "power") {
            act.op = SimAction::Op::Power;
            act.name = a["type"].IsString() ? a["type"].AsString() : std::string();
            // The same lookup that SimFirePower makes later, done early so that a misspelt type
            // stops the run before it starts instead of in the middle of the level.
            if (PowerUpTypeFromName(act.name) == PowerUpType::UNKNOWN)
                return fail(at +
                            ": \"power\" needs \"type\": \"METEOR\", \"GROW\", \"FREEZE\" or \"SHIELD\"");
            if (!a["building"].IsNull()) {
                // Zero is refused because SimFirePower reads it as a plain tap on the power-up.
                if (!a["building"].IsInt() || a["building"].AsInt() == 0)
                    return fail(
                        at +
                        ": \"power\" takes an integer building id \"building\" (leave it out for a tap)");
                act.from = act.to = static_cast<int>(a["building"].AsInt());
            }
        } else if (op == "key") {
            const std::string key = a["key"].IsString() ? a["key"].AsString() : std::string();
            // The list of keys has to be closed here, since Fire turns every name but "escape"
            // into the pause key.
            if (key != "escape" && key != "p") return fail(at + ": \"key\" must be \"escape\" or \"p\"");
            act.op = SimAction::Op::Key;
            act.name = key;
        } else if (op.empty()) {
            return fail(at + ": \"op\" is missing");
        } else {
            return fail(
                fmt::format("{}: unknown op \"{}\" (connect, disconnect, drag, swipe, press, move, release, "
                            "freeze, unfreeze, "
                            "tap, forward, key, power)",
                            at, op));
        }
        actions.push_back(std::move(act));
    }
    // Actions are applied in time order; equal times keep their file order.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const SimAction& x, const SimAction& y) { return x.t < y.t; });
    return actions;
}

// The tuning file: an object with one object member per record type.
bool ApplyTuning(const std::string& path, std::string* error) {
    // The document is parsed here only to check its shape and give exact messages; what is applied
    // is the original text. All checks come before SetTuningOverride, so a file with one bad
    // record changes nothing.
    std::optional<std::string> text = ReadText(path, error);
    if (!text) return false;
    JsonError jerr;
    std::optional<Json> doc = Json::Parse(*text, path, &jerr);
    if (!doc) {
        *error = jerr.ToString();
        return false;
    }
    if (!doc->IsObject()) {
        *error = path + ": the tuning must be a JSON object of records by type name";
        return false;
    }
    for (const JsonMember& m : doc->Members())
        if (!m.value.IsObject()) {
            *error = fmt::format("{}: the record \"{}\" must be an object of fields", path, m.key);
            return false;
        }
    if (!Tamber::SetTuningOverride(*text, path)) {
        *error = path + ": the tuning cannot be applied";
        return false;
    }
    return true;
}

namespace {}  // namespace

// ---- the session ---------------------------------------------------------------------------------------

struct SimSession::Impl {
    SimOptions opts;
    SimLevelSource level;
    LevelLayout layout;
    std::vector<SimAction> actions;
    // Index into the sorted actions: those before it have fired and are never looked at again, so
    // each fires once.
    size_t nextAction = 0;
    LevelScene scene;
    Ref<GameManager> gameManager;
    // Ticks completed so far. During a step, before its tick, it is also the number of the frame
    // about to run, which is how pending pointers use it.
    uint64_t frames = 0;
    bool playPressed = false;
    // Zero means not subscribed, here and in analyticsListener. Both ids belong to events that
    // outlive the session, so End needs them to unsubscribe.
    int screenListener = 0;
    // Also the session's end marker: Finished compares it with "playing", so that word must not be
    // used for an outcome.
    std::string result = "playing";
    std::vector<std::string> events;
    int analyticsListener = 0;
    std::string deferredError;  // found while stepping (the loader refused the level)
    SimWaitingTaps waitingTaps;
    SimPowerUpWatch powerWatch;

    struct PendingPointer {
        // The value of frames at which the event is due; an entry whose frame has already been
        // reached goes out in the next push.
        uint64_t frame;
        PointerEvent::Type type;
        Vector3 world;   // projected when pushed
        int buildingId;  // when not 0 (and not the golden marker), follow that building
        bool followBuilding;
    };
    // Kept in the order of queuing, which is also the order of sending for events due in the same
    // step.
    std::vector<PendingPointer> pointers;

    // Multiplied from the frame count rather than summed up step by step, so rounding errors do
    // not build up: frame 18000 at 1/60 is 300 seconds.
    double Now() const { return static_cast<double>(frames) * opts.dt; }

    // Builds a new object so that "t" comes first in each line, then copies the event's own
    // members. The time is the engine's unscaled time, so a change of game speed does not stretch
    // it. The line is turned into text at once and later changes in the level cannot alter it.
    void Record(Json e) {
        Json line = Json::Object();
        line.Set("t", Json(RoundTime(Time::unscaledTime())));
        for (const JsonMember& m : e.Members()) line.Set(m.key, m.value);
        events.push_back(line.Dump());
    }

    // Null when the scene has no level manager, so callers have only one case to test for.
    Building* ById(int id) const {
        if (LevelManager* lm = scene.levelManager.Get()) return lm->GetBuildingByID(id);
        return nullptr;
    }

    // Uses the level's own camera, then the main camera. With neither there is nothing to project
    // through and the point becomes the screen's origin.
    Vector2 Project(const Vector3& world) const {
        Camera* cam = nullptr;
        if (GameCamera* gc = scene.camera.Get()) cam = gc->cam.Get();
        if (!cam) cam = Camera::main();
        if (!cam) return {0, 0};
        const Vector3 s = cam->WorldToScreenPoint(world);
        return {s.x, s.y};
    }

    // Only queues the event; PushDuePointers sends it. With follow set, world is just the fallback
    // and the building's position is looked up at sending time.
    void QueuePointer(uint64_t frame, PointerEvent::Type type, const Vector3& world, int buildingId = 0,
                      bool follow = false) {
        pointers.push_back({frame, type, world, buildingId, follow});
    }

    // Carries out one action in the current step. Step calls it before PushDuePointers, so a
    // pointer event queued here for the current frame still goes out in the same step.
    void Fire(const SimAction& a) {
        using Op = SimAction::Op;
        using T = PointerEvent::Type;
        switch (a.op) {
            case Op::Connect:
            case Op::Disconnect: {
                Building* from = ById(a.from);
                Building* to = ById(a.to);
                // The action is dropped with a warning and the run goes on. CheckActionIds lets
                // the golden tower's id through on the strength of the tuning alone, so its
                // absence only shows here.
                if (!from || !to) {
                    Log::Warningf("{}: building {} or {} is not in the level (no golden tower was placed)",
                                  opts.actionsFile, a.from, a.to);
                    return;
                }
                if (a.op == Op::Connect)
                    from->AttemptConnectTo(to);
                else
                    from->AttemptDisconnectFrom(to);
                break;
            }
            case Op::Freeze:
            case Op::Unfreeze:
                if (Building* b = ById(a.from))
                    b->SetFreeze(a.op == Op::Freeze, Building::FreezeOrigin::POWER_UP);
                else
                    Log::Warningf("{}: building {} is not in the level", opts.actionsFile, a.from);
                break;
            case Op::Drag:
                // A drag is spread over three frames, as the game reads input once per tick: fired
                // at frame 10, it presses on the first building at 10, moves to the second at 11
                // and releases there at 12. Following the buildings keeps the drag on target if
                // one of them moves meanwhile.
                QueuePointer(frames, T::Down, {}, a.from, true);
                QueuePointer(frames + 1, T::Move, {}, a.to, true);
                QueuePointer(frames + 2, T::Up, {}, a.to, true);
                break;
            case Op::Swipe: {
                // One event per frame: three points fired at frame 10 give the press at 10, moves
                // at 11 and 12, and the release at 13 on the last point. With a single point the
                // press is at 10 and the release at 11.
                uint64_t f = frames;
                QueuePointer(f, T::Down, a.points.front());
                for (size_t i = 1; i < a.points.size(); ++i) QueuePointer(++f, T::Move, a.points[i]);
                QueuePointer(f + 1, T::Up, a.points.back());
                break;
            }
            case Op::Press:
                QueuePointer(frames, T::Down, a.points.front());
                break;
            case Op::Move:
                QueuePointer(frames, T::Move, a.points.front());
                break;
            case Op::Release:
                QueuePointer(frames, T::Up, a.points.front());
                break;
            case Op::Tap:
                // A waiting tap is only registered here and pressed by a later part of the step; a
                // plain tap is tried at once, and its event is recorded straight away.
                if (a.wait)
                    waitingTaps.Add(a.name, a.after);
                else
                    SimTap(a.name, [this](Json e) { Record(std::move(e)); });
                break;
            case Op::Forward:
                // The empty name marks a forward tap. It cannot be mistaken for an ordinary one,
                // because ParseActionsText refuses a tap without a button id.
                waitingTaps.Add({}, a.after);
                break;
            case Op::Key:
                Input::PushKey(a.name == "escape" ? Key::Back : Key::Pause);
                break;
            case Op::Power:
                SimFirePower(a, [this](Json e) { Record(std::move(e)); });
                break;
        }
    }

    // Sends what is due and closes the gaps in place. keep never passes i, so no unread entry is
    // overwritten. At frame 5 with entries for 5, 6 and 7, the first is sent, the other two move
    // to places 0 and 1, and the list shrinks to two in their old order.
    void PushDuePointers() {
        size_t keep = 0;
        for (size_t i = 0; i < pointers.size(); ++i) {
            const PendingPointer& p = pointers[i];
            if (p.frame > frames) {
                pointers[keep++] = p;
                continue;
            }
            Vector3 world = p.world;
            if (p.followBuilding) {
                // Looked up now rather than when the drag was queued, so the event lands where the
                // building is in this frame. If it cannot be found, the stored point is used.
                if (Building* b = ById(p.buildingId)) world = b->position();
            }
            // The projection is made at sending time too, so it follows the camera's present
            // position.
            Input::Push(PointerEvent{p.type, 0, Project(world)});
        }
        pointers.resize(keep);
    }

    // Every building an action names must be in the level file (or be the golden tower, id 999, when the
    // tuning has one).
    bool CheckActionIds(std::string* error) const {
        // Reads the loaded tuning, so this check must run after the tuning has been applied and
        // initialised, as Begin does.
        const bool golden = RemoteConfigLoader::Get<GoldenTowerConfig>().IsEnabled;
        auto known = [&](int id) {
            if (golden && id == 999) return true;
            return std::any_of(layout.buildings.begin(), layout.buildings.end(),
                               [&](const SerializableEditorBuilding& b) { return b.id == id; });
        };
        for (size_t i = 0; i < actions.size(); ++i) {
            const SimAction& a = actions[i];
            // Skips the ops that name no building. A power action counts only with an id other
            // than 0, since a tap on a power-up has none to check.
            if (a.op != SimAction::Op::Connect && a.op != SimAction::Op::Disconnect &&
                a.op != SimAction::Op::Drag && a.op != SimAction::Op::Freeze &&
                a.op != SimAction::Op::Unfreeze && !(a.op == SimAction::Op::Power && a.from != 0))
                continue;
            for (int id : {a.from, a.to})
                if (!known(id)) {
                    *error = fmt::format("{}: action {} names building {}, which the level does not have",
                                         opts.actionsFile, i, id);
                    return false;
                }
        }
        return true;
    }

    // Connects the session to the level's events, so the scene must have been built with a level
    // manager. The listeners capture this, which works because Impl lives on the heap and stays in
    // place until End. Only the screen and analytics listeners keep their ids: the others sit on
    // the level's own events.
    void Subscribe() {
        LevelManager* lm = scene.levelManager.Get();
        lm->BuildingLinked.Add([this](Building* from, Building* to) {
            Record(Json::FromMembers({{"event", "linked"}, {"from", from->id}, {"to", to->id}}));
        });
        lm->BuildingUnlinked.Add([this](Building* from, Building* to) {
            Record(Json::FromMembers({{"event", "unlinked"}, {"from", from->id}, {"to", to->id}}));
        });
        lm->BuildingCaptured.Add([this](Building* b, BuildingTeam oldTeam, Building* from) {
            // The event passes the old team separately, while the new one is read from the
            // building itself. "from" is null when the capture has no source building.
            Record(Json::FromMembers({{"event", "captured"},
                                      {"building", b->id},
                                      {"oldTeam", static_cast<int>(oldTeam)},
                                      {"newTeam", static_cast<int>(b->team)},
                                      {"from", from ? Json(from->id) : Json()}}));
        });
        // Special buildings: coins picked up (a line coin has no building), the golden boost.
        lm->CoinCollected.Add([this](Coin* coin) {
            // The building is found by searching upwards from the coin's object, so a coin that
            // hangs under no building gives null here and in the event.
            const Building* b = coin ? coin->gameObject().GetComponentInParent<Building>() : nullptr;
            Record(Json::FromMembers({{"event", "coinCollected"},
                                      {"building", b ? Json(b->id) : Json()},
                                      {"position", coin ? Vec(coin->transform().position()) : Json()}}));
        });
        lm->GoldenBoostStarted.Add([this, lm] {
            Record(Json::FromMembers(
                {{"event", "goldenBoostStarted"}, {"timeLeft", Json(lm->GoldenTowerBoostTimeLeft())}}));
        });
        lm->GoldenBoostEnded.Add([this] { Record(Json::FromMembers({{"event", "goldenBoostEnded"}})); });
        screenListener = SubscribeScreenEvents([this](Json e) { Record(std::move(e)); });
        powerWatch.Watch(*lm);
        // Setting result is what ends the run: Finished turns true, and SimRunLevel leaves its
        // loop after the step in which this fires.
        lm->LevelEnded.Add(LevelEndPhase::Observers, "Simulator", [this](const LevelOutcome& outcome) {
            result = outcome.Won() ? "won" : "lost";
            Record(Json::FromMembers({{"event", outcome.Won() ? "levelComplete" : "levelFailed"}}));
        });
        analyticsListener = Tamber::OnAnalyticsEvent().Add([this](const AnalyticsEvent& e) {
            Json props = Json::Object();
            for (const auto& [k, v] : e.properties) props.Set(k, v.ToJson());
            Json providers = Json::Array();
            for (const auto& p : e.providers) providers.Push(p);
            Record(Json::FromMembers(
                {{"event", "analytics"}, {"name", e.name}, {"providers", providers}, {"properties", props}}));
        });
    }
};

// Clears the state that outlives a single run, so that two runs with the same options start alike.
// With openStore false the preference store is left as it is, which lets a caller play several
// levels on the same saved data.
void ResetHeadlessWorld(const SimOptions& opts, bool openStore) {
    Engine::Reset();
    Tamber::Reset();
    AnalyticsManager::Reset();
    RemoteConfigLoader::Reset();
    GameManager::ResetShared();
    Audio::SetBackend(std::make_unique<NullAudioBackend>());
    Haptics::SetBackend(std::make_unique<NullHaptics>());
    PowerUpData::ResetRegistry();
    NotificationManager::Reset();
    // A fixed portrait size, because the positions that Project computes for pointer events depend
    // on the screen and have to be the same on every machine.
    Camera::SetScreenSize({1080, 1920});
    Tamber::SetRewardedVideoAnswer(opts.videos);
    DateTime start;
    Clock::ParseDate(opts.now.empty() ? kStartDate : opts.now.c_str(), start);
    // The clock is simulated before Tamber gets its own time source below, which reads that same
    // clock, so both show the same time throughout the run.
    Clock::SetSimulated(start);
    Tamber::SetClock([] { return std::chrono::duration<double>(Clock::Now().time_since_epoch()).count(); });
    if (!openStore) return;
    if (!opts.prefsDir.empty()) {
        if (!PreferenceStore::Open(opts.prefsDir))
            Log::Warningf("{}: the preference store could not be opened there; using memory", opts.prefsDir);
    } else {
        PreferenceStore::OpenInMemory();
    }
}

// Sets up one level and leaves it ready for the first Step. The order matters: inputs are checked
// first, then the world is reset, the tuning loaded, the generator seeded, the scene built and the
// listeners connected. After a false the half-built session still exists, and End or the
// destructor has to clear it.
bool SimSession::Begin(const SimOptions& opts, const SimLevelSource& level, std::string* error,
                       bool keepPreferences) {
    End();
    impl_ = new Impl();
    Impl& s = *impl_;
    s.opts = opts;
    s.level = level;

    // The level file first: nothing is set up for a file that cannot be used. Its warnings come from
    // the loader, which reads it again.
    std::optional<LevelLayout> layout = LevelLayout::Parse(level.text, level.name, error, false);
    if (!layout) return false;
    s.layout = std::move(*layout);
    if (!opts.actionsFile.empty()) {
        auto actions = ParseActions(opts.actionsFile, error);
        if (!actions) return false;
        s.actions = std::move(*actions);
    }

    // A fresh world with repeatable time, randomness and storage.
    ResetHeadlessWorld(opts, !keepPreferences);
    // Comes after the reset of Tamber and before its initialisation, so the override is in place
    // when the tuning is loaded.
    if (!opts.tuningFile.empty() && !ApplyTuning(opts.tuningFile, error)) return false;
    Tamber::Initialize();
    RemoteConfigLoader::InitializeABTest();
    // Waits until here because whether the golden tower's id is valid depends on the tuning just
    // loaded.
    if (!s.CheckActionIds(error)) return false;
    // Must follow ResetHeadlessWorld, whose reset of NotificationManager would otherwise remove
    // the sender that Begin installs. It comes before the scene is built so that events raised
    // during the building are recorded as well.
    s.powerWatch.Begin([&s](Json e) { s.Record(std::move(e)); });
    BattleDifficulty::SetOverride(opts.battleDifficulty);
    // Seeded before anything of the level is created, so random draws made while the scene is
    // built are repeatable too.
    Random::InitState(opts.seed);

    // The game flow object: disabled, so it never runs its own flow, but present so the level reads the
    // mode, the level number and the catalogue from it as in the game.
    GameObject* gmObject = GameObject::Create("GameManager");
    GameManager* gm = gmObject->AddComponent<GameManager>();
    gm->SetEnabled(false);
    gm->autoContinue = false;
    gm->ChangeGameMode(opts.mode);
    GameManager::SetLevelProgress(opts.levelNumber);
    gm->CurrentLevelDescription() = s.layout.Describe();
    s.gameManager = gm;
    GameObject::Create("AudioManager")->AddComponent<AudioManager>();
    // The same screens as the game (the pause overlay, …), drawn by no one.
    GameUi::Install();

    // The request starts from the game flow's own, and the lines below replace the level's text,
    // name and number with those of this run, so it plays the given file instead of a catalogue
    // entry.
    LevelRequest request = gm->MakeLevelRequest("JSONLevels");
    request.levelData = level.text;
    request.levelName = level.name;
    request.context.levelNumber = opts.levelNumber;
    request.createBots = !opts.noBots;
    s.scene = BuildLevelScene(request);
    s.scene.levelManager->requireGameManager = false;
    // The autoplay player receives the seed as well, since its human-paced models draw from a
    // generator of their own and would not follow the shared one.
    if (opts.autoplay) AddAutoplayPlayer(GameObject::Create("Autoplay"), opts.autoplayModel, opts.seed);
    // Done before the first Step, so events from the very first tick are not missed.
    s.Subscribe();
    return true;
}

// Runs one frame. All input goes in before the tick so that the tick sees it: taps of the last
// step are released, due actions fire, pointer events are sent and waiting buttons are tried. The
// frame count rises after the tick. Needs a session that Begin has set up successfully.
void SimSession::Step() {
    Impl& s = *impl_;
    SimReleaseTaps();
    if (s.playPressed) {
        // Several actions can fire in one step, in their sorted order. The small tolerance absorbs
        // rounding: an action at 0.5 with a step of 1/60 belongs to frame 30 even if 30 steps come
        // out a hair below 0.5. Nothing fires before play, so an action at 0 goes out at frame 2,
        // about 0.033 seconds in.
        while (s.nextAction < s.actions.size() && s.actions[s.nextAction].t <= s.Now() + 1e-9)
            s.Fire(s.actions[s.nextAction++]);
    }
    s.PushDuePointers();
    if (!s.waitingTaps.Empty()) s.waitingTaps.Step(s.Now(), [&s](Json e) { s.Record(std::move(e)); });
    Engine::Get().Tick(s.opts.dt);
    ++s.frames;
    // The level is built on the first frame; a loader failure ends the run before play.
    if (s.frames == 1 && s.deferredError.empty())
        if (JSONLevelLoader* loader = s.scene.loader.Get(); loader && !loader->Loaded())
            s.deferredError = loader->LoadError();
    // As the game flow does: play starts one frame after the level's objects have started.
    if (!s.playPressed && s.frames >= static_cast<uint64_t>(kPlayPressFrame)) {
        // Reached at the end of the second step, when frames has become 2, so the first actions
        // can fire in the third. The flag is set even without a level manager, which keeps this
        // from being tried again each frame.
        if (LevelManager* lm = s.scene.levelManager.Get()) lm->OnPlayPressed(false);
        s.playPressed = true;
    }
}

// Empty while all is well. The reference points into the session and ends with it, so a caller
// that needs the text after End has to copy it. Without a session, a static string stands in.
const std::string& SimSession::Problem() const {
    static const std::string none;
    return impl_ ? impl_->deferredError : none;
}

const std::string& SimSession::Result() const {
    static const std::string none = "playing";
    return impl_ ? impl_->result : none;
}

bool SimSession::Finished() const {
    return impl_ && impl_->result != "playing";
}
// Simulated seconds since the first tick, including the two frames before play starts.
double SimSession::Time() const {
    return impl_ ? impl_->Now() : 0;
}
uint64_t SimSession::Frames() const {
    return impl_ ? impl_->frames : 0;
}
// Finished JSON lines in the order in which they were recorded. As with Problem, the reference is
// valid only until End.
const std::vector<std::string>& SimSession::Events() const {
    static const std::vector<std::string> none;
    return impl_ ? impl_->events : none;
}

// Reads the current lanes rather than the session's own data; when there are none, the count is 0.
int SimSession::AliveUnits() const {
    int n = 0;
    if (const AvatarLanes* lanes = AvatarLanes::Current())
        lanes->ForEachShown([&](const Avatar& a) { n += a.alive ? 1 : 0; });
    return n;
}

// Reads the live level, so it must be called between a successful Begin and End. It may be called
// at any step, not just at the end.
Json SimSession::State() const {
    const Impl& s = *impl_;
    Json state = Json::Object();
    state.Set("time", Json(RoundTime(s.Now())));
    state.Set("frames", Json(s.frames));
    state.Set("result", Json(s.result));

    // Taken from the parsed level file, so it describes the level as designed and does not change
    // as teams are beaten.
    const LevelDescription d = s.layout.Describe();
    Json teams = Json::Array();
    for (BuildingTeam t : d.teamInvolved) teams.Push(static_cast<int>(t));
    state.Set("levelDescription",
              Json::FromMembers({{"playerCount", d.playerCount}, {"teamInvolved", teams}}));

    Json buildings = Json::Array();
    LevelManager* lm = s.scene.levelManager.Get();
    if (lm) {
        for (const Ref<Building>& ref : lm->buildings()) {
            const Building* b = ref.Get();
            if (!b) continue;
            Json links = Json::Array();
            // A link whose target no longer exists is left out rather than written as null.
            for (const Ref<Building>& t : b->connectedBuildings)
                if (const Building* tb = t.Get()) links.Push(tb->id);
            Json entry = Json::FromMembers({{"id", b->id},
                                            {"team", static_cast<int>(b->team)},
                                            {"type", static_cast<int>(b->buildingType)},
                                            {"score", b->Score()},
                                            {"exactScore", Json(b->_score)},
                                            {"maxScore", b->maxScore},
                                            {"links", links},
                                            {"frozen", b->Frozen()},
                                            {"mystery", b->isMysteryBuilding},
                                            {"flying", b->isFlyingBuilding},
                                            {"position", Vec(b->position())}});
            entry.Set("hasCoin", b->hasCoinToGive);
            entry.Set("shielded", b->Immortal);
            // Present only on a golden building; for the others the key is missing, not 0.
            if (b->IsGolden()) entry.Set("goldenBoost", Json(lm->GoldenTowerBoostTimeLeft()));
            buildings.Push(std::move(entry));
        }
    }
    state.Set("buildings", buildings);

    // Filled in advance so that a team with no units is still listed with 0. The ordered map also
    // fixes the order of the keys in the output.
    std::map<int, int> byTeam{{1, 0}, {2, 0}, {3, 0}, {4, 0}};
    int alive = 0;
    if (const AvatarLanes* lanes = AvatarLanes::Current())
        lanes->ForEachShown([&](const Avatar& a) {
            if (!a.alive) return;
            ++alive;
            ++byTeam[static_cast<int>(a.team())];
        });
    Json teamsJson = Json::Object();
    for (const auto& [team, n] : byTeam) teamsJson.Set(std::to_string(team), n);
    state.Set("units", Json::FromMembers({{"alive", alive}, {"byTeam", teamsJson}}));

    // Without a level manager the counts fall back to 0 and the history to null, so the document
    // keeps the same keys.
    state.Set("level", Json::FromMembers({{"connections", lm ? lm->ConnectionsCount() : 0},
                                          {"cuts", lm ? lm->CutsCount() : 0},
                                          {"buildingsLost", lm ? lm->nbBuildingsLost() : 0},
                                          {"totalTime", Json(lm ? lm->totalTime() : 0.0f)}}));
    state.Set("history", lm ? MatchHistoryJson(lm->history) : Json());
    state.Set("powerUps", SimPowerUpsState());
    state.Set("gameSpeed", Json(static_cast<double>(BattleClock::GameSpeed())));
    state.Set("hazard", SimHazardState());
    return state;
}

// Undoes Begin. The global listeners go first because they point into Impl, which is deleted next;
// the engine and both clocks are reset after that. A second call finds no session and returns at
// once, so callers need not keep track.
void SimSession::End() {
    if (!impl_) return;
    if (impl_->analyticsListener) Tamber::OnAnalyticsEvent().Remove(impl_->analyticsListener);
    if (impl_->screenListener) GameUi::ScreenShownChanged.Remove(impl_->screenListener);
    impl_->powerWatch.End();
    delete impl_;
    impl_ = nullptr;
    Engine::Reset();
    Clock::SetReal();
    Tamber::SetClock(nullptr);
}

SimSession::~SimSession() {
    End();
}

// ---- whole runs ---------------------------------------------------------------------------------------

int SimRunLevel(const SimOptions& opts, const SimLevelSource& level, SimResult& out, bool keepPreferences) {
    // Cleared first, so nothing from an earlier run remains in out if this one fails.
    out = SimResult{};
    SimSession session;
    std::string error;
    // Takes the message by value on purpose: Problem returns a reference into the session, and End
    // destroys the session before this returns.
    auto fail = [&](std::string message) {
        out.exitCode = 3;
        out.error = std::move(message);
        session.End();
        return out.exitCode;
    };
    if (!session.Begin(opts, level, &error, keepPreferences)) return fail(error);

    // Rounds up to whole frames: 1 second at 0.3 is 3.33 steps and so 4 frames. The small amount
    // taken off stops a quotient that should be whole but comes out slightly high, such as 300 /
    // (1/60), from costing an extra frame.
    const uint64_t maxFrames = static_cast<uint64_t>(std::ceil(opts.seconds / opts.dt - 1e-9));
    while (session.Frames() < maxFrames) {
        session.Step();
        if (!session.Problem().empty()) return fail(session.Problem());
        // Checked after the step, so the frame in which the level ended is counted and its events
        // are in the output. With continueAfterEnd the loop runs on to maxFrames.
        if (session.Finished() && !opts.continueAfterEnd) break;
    }
    // Everything is copied out before End, because the state and the screens are read from live
    // objects that End clears away. A lost or unfinished level still returns 0; only the result
    // text tells them apart.
    out.result = session.Result();
    out.time = session.Time();
    out.frames = session.Frames();
    out.state = session.State();
    out.events = session.Events();
    out.screens = DumpScreens();
    session.End();
    return 0;
}

// The variant for a file on disk: the path doubles as the level's name. If the file cannot be
// read, no session is started and out holds only the exit code and the message.
int SimRunLevel(const SimOptions& opts, SimResult& out) {
    std::string error;
    std::optional<std::string> text = ReadText(opts.levelFile, &error);
    if (!text) {
        out = SimResult{};
        out.exitCode = 3;
        out.error = error;
        return 3;
    }
    return SimRunLevel(opts, SimLevelSource{*text, opts.levelFile}, out);
}

// Indented by two spaces and closed with a line end, ready to be written as a text file.
std::string DumpSimState(const Json& state) {
    return state.Dump(2) + "\n";
}

}  // namespace lf
