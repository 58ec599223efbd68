// One headless level run: builds the level scene with the real game code and null backends, applies a
// script of timed player actions, steps the engine at a fixed step and collects the final state and the
// event stream. The simulator's main, the campaign and tournament runners and the benchmarks use it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sim/SimOptions.h"
#include "platform/Json.h"
#include "platform/Math.h"

namespace lf {

class MatchHistory;

struct SimResult {
    int exitCode = 0;    // 0 finished (any result), 3 a level, tuning or actions file that cannot be used
    std::string error;   // for exit code 3: "<file>: <problem>"
    std::string result;  // "playing", "won" or "lost"
    double time = 0;     // simulated seconds
    uint64_t frames = 0;
    Json state;                       // the state document (see WriteSimState)
    std::vector<std::string> events;  // one compact JSON object per event, in order
    Json screens;                     // the screens shown at the end (see SimUi.h), for --ui-out
};

// Runs the level of opts.levelFile (or opts' level text, see below). Resets the engine first, so each
// call is a fresh world; the PreferenceStore is opened in memory, or in opts.prefsDir, unless
// keepPreferences is set (callers running several levels in one store).
int SimRunLevel(const SimOptions& opts, SimResult& out);

// Same, for a level document given as text (named levelName in messages).
struct SimLevelSource {
    std::string text;
    std::string name;
};
int SimRunLevel(const SimOptions& opts, const SimLevelSource& level, SimResult& out,
                bool keepPreferences = false);

// A smaller piece for benchmarks and tools: a running level scene that can be stepped frame by frame.
class SimSession {
public:
    // Builds the scene (tuning, seed, clock, store as SimRunLevel). False (and error set) when a file
    // cannot be used.
    bool Begin(const SimOptions& opts, const SimLevelSource& level, std::string* error,
               bool keepPreferences = false);
    // Runs one frame of opts.dt; applies the actions that are due.
    void Step();
    bool Finished() const;              // the level was won or lost
    const std::string& Result() const;  // "playing", "won" or "lost"
    // A file found unusable while stepping ("<file>: <problem>": the loader refused the level, or an
    // action names a building the level does not have); empty while all is well.
    const std::string& Problem() const;
    double Time() const;
    uint64_t Frames() const;
    int AliveUnits() const;
    // Builds the state document.
    Json State() const;
    const std::vector<std::string>& Events() const;
    void End();  // tears the scene down (the engine is reset)
    ~SimSession();

    struct Impl;

private:
    Impl* impl_ = nullptr;
};

// One timed player action of an actions file (see the simulator's usage).
struct SimAction {
    enum class Op {
        Connect,
        Disconnect,
        Drag,
        Swipe,
        Press,
        Move,
        Release,
        Freeze,
        Unfreeze,
        Tap,
        Key,
        Forward,
        Power
    };
    double t = 0;
    Op op = Op::Connect;
    int from = 0, to = 0;         // Power: `from` is the building it is dropped on (0: a tap)
    std::vector<Vector3> points;  // ground points (y = 0)
    std::string name;             // Tap: the button id; Key: "escape" or "p"; Power: the type
    bool wait = false;            // Tap, Forward: wait for the button, then tap `after` seconds later
    double after = 0;
};

// Reads an actions file; on a bad file nothing, with *error naming the file, the action and the problem.
std::optional<std::vector<SimAction>> ParseActions(const std::string& path, std::string* error);
// The same for the text of such a file (path only names it in messages).
std::optional<std::vector<SimAction>> ParseActionsText(std::string_view text, const std::string& path,
                                                       std::string* error);
// Applies a tuning override file over the shipped tuning.
bool ApplyTuning(const std::string& path, std::string* error);
bool ReadGroundPoint(const Json& j, Vector3& out);

// The match history as the state document gives it: {"interval", "captures": {team: n},
// "unitsSent": {team: n}, "points": [{"t", "teams": [blue, red, green, yellow]}]}.
Json MatchHistoryJson(const MatchHistory& history);

// The state document as the simulator writes it (see the simulator's usage).
std::string DumpSimState(const Json& state);

// A fresh headless world with repeatable time: engine, SDK facade, analytics, tuning and game flow reset,
// null audio and haptics, the 1080 x 1920 virtual screen, the simulated clock from its fixed start date.
// With openStore the preference store opens in opts.prefsDir (memory when none is given, or when it
// cannot be opened there).
void ResetHeadlessWorld(const SimOptions& opts, bool openStore);

}  // namespace lf
