// Parsing of the simulator's command line. Every value is checked here, so a run never starts with a
// half-understood argument.
#include "app/sim/SimOptions.h"

#include "platform/CharConv.h"
#include "platform/Time.h"
#include "services/LocManager.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace lf {

namespace {

// Bounds that keep every run finite and every number inside what the game's types hold.
constexpr double kMaxSeconds = 86400;
constexpr double kMinDt = 1e-4;
// The single limits on time and step are not enough together: 86400 seconds at 0.0001 would be 864
// million frames, so the quotient has its own limit.
constexpr double kMaxFrames = 1e8;
constexpr int kMaxLevelNumber = 1000000;
constexpr int kMaxRuns = 1000000;
constexpr double kMaxDifficulty = 1000;

// Accepts the text only when the number uses all of it: "12x" stops at the x, so p is not the end
// and the result is false. from_chars skips no blanks, takes no leading plus sign and reports a
// number too large for int through ec. In the "12x" case out already holds 12, so callers must not
// use it after a false.
bool ParseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

// Same whole-text rule as ParseInt. The finite test matters to the range checks in
// ParseSimOptions: with a NaN, both d < 0 and d > kMaxSeconds are false, so it would pass as a
// valid time.
bool ParseDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = FloatFromChars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty() && std::isfinite(out);
}

}  // namespace

// The returned pointer is to a string literal and stays valid for the whole program. The limits
// and defaults in the text (300, 86400, 1e8 and so on) are typed out by hand, so a change to the
// constants above or to the defaults in SimOptions has to be repeated here.
const char* SimUsage() {
    return R"(usage: lumenfall-sim --level FILE [--seconds T] [--dt D] [--seed N] [--mode campaign|battle|daily]
                     [--level-number N] [--tuning FILE] [--actions FILE] [--no-bots]
                     [--continue-after-end] [--state-out FILE] [--events-out FILE]
                     [--prefs-dir DIR] [--campaign N] [--autoplay [MODEL]] [--tournament N]
                     [--battle-difficulty V] [--ui] [--lang CODE] [--now YYYY-MM-DDTHH:MM:SS] [--ui-out FILE]
                     [--videos complete|fail|none]

Runs a level file headless with the game's own code at a fixed step; the same inputs give the same bytes.
  --seconds T          longest simulated time (300, at most 86400); the run also stops when the level is
                       won or lost, unless --continue-after-end
  --dt D               frame step in seconds (1/60; 0.0001 to 1, and --seconds / --dt at most 1e8 frames)
  --seed N             seed of the shared random generator (1)
  --mode M             game mode of the level (campaign)
  --level-number N     the level's number in the game flow (1; 0 to 1000000)
  --tuning FILE        {"RecordName": {"Field": value, ...}, ...} applied over the shipped tuning
  --actions FILE       [{"t": seconds, "op": ...}, ...] applied on the first frame at or after t (and not
                       before play starts): {"op": "connect"|"disconnect", "from": ID, "to": ID} on the
                       building directly; {"op": "drag", "from": ID, "to": ID} and
                       {"op": "swipe", "points": [[x, z], ...]} through the player's input;
                       {"op": "press"|"move"|"release", "at": [x, z]} as single pointer events;
                       {"op": "freeze"|"unfreeze", "building": ID} freezes or thaws a building;
                       {"op": "power", "type": "METEOR"|"GROW"|"FREEZE"|"SHIELD"} taps the power-up
                       (every eligible building), with "building": ID drags it onto that building
  --no-bots            the level's computer opponents are not created
  --state-out FILE     the final state as JSON (standard output by default)
  --events-out FILE    one JSON object per line: captured, linked, unlinked, levelComplete, levelFailed,
                       analytics; with power-ups: powerUsed, powerRefused, powerEffect, neutralized,
                       notificationScheduled (its delay in seconds); hazards: hazardWarning,
                       hazardStrike, hazardHit, hazardProtected; airships: airshipSpawned (tap its
                       button "airship" while it flies), airshipCollected, airshipLeft
  --prefs-dir DIR      keep the saved data there (in memory by default)
  --campaign N         play N campaign levels through the game flow (a catalogue entry that cannot be
                       played is exit 3)
  --autoplay [MODEL]   the player's side is played by the computer: expert (the default: acts at once,
                       twice a second), regular (a practised person, about a move a second) or newcomer
                       (a first-time player: slow to start, a move every 2-3 s, clumsy drags, no early
                       cuts); the human-paced models draw from their own generator, seeded by --seed
  --tournament N       N seeded matches of the level, autoplay against the bots
  --battle-difficulty V  the battle difficulty the bots are chosen with
  --ui                 start as the desktop game starts (boot scenes, the flow's first screen or level)
  --lang CODE          the texts' language: en fr ja zh-Hans zh-Hant ko id de es it pt ru (else LC_ALL,
                       LC_MESSAGES, LANG)
  --now T              the local clock at start, YYYY-MM-DDTHH:MM:SS (2026-01-01T00:00:00)
  --ui-out FILE        the screens shown at the end, in drawing order: class, alpha, texts, buttons and
                       what else the screen shows ("state": the HUD's fills, a result screen's coins)
  --videos V           rewarded videos are watched (complete, the default), fail, or are not there (none)
  UI actions: {"t": T, "op": "tap", "button": ID} presses a shown, usable button (else a tapRefused
  event); with "wait": true (or "after": S) the tap waits from t for the button and presses it S seconds
  after it could first be pressed; {"t": T, "op": "forward", "after": S} does the same with the button
  that leads on from the result screen on top; {"t": T, "op": "key", "key": "escape"|"p"}. Events
  screenShown / screenHidden name the class; a --ui run also gives the analytics events and the reward
  mini-game each won game asks for (minigame).
Exit codes: 0 a finished run (any result), 2 bad arguments, 3 a file that cannot be used.
)";
}

// Walks the arguments once from left to right and stops at the first bad one. A repeated flag
// overwrites the earlier value. Checks that involve several options wait until after the loop, so
// the order of the flags does not matter to them. Nearly everything goes into the returned struct;
// --lang also changes LocManager on the way, even if a later argument is then refused.
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string* error) {
    SimOptions o;
    // Returns the empty result itself, so each check can report and leave in one statement. The
    // caller may pass a null error when it does not want the message.
    auto fail = [&](std::string message) -> std::optional<SimOptions> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Every flag but the switches takes one value.
        auto value = [&](std::string& out) -> bool {
            // Moving i on keeps the loop from reading the value as a flag in its next turn. The
            // next argument is taken whatever it looks like, which is what lets "--seed -5"
            // through. False means that the flag was the last argument.
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // The emptied message is how the caller tells a request for help from a bad argument,
            // since both return nothing. A bad argument standing before --help is met first and
            // wins.
            if (error) error->clear();
            return std::nullopt;
        } else if (a == "--no-bots") {
            o.noBots = true;
        } else if (a == "--continue-after-end") {
            o.continueAfterEnd = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
            // The model is optional, so the next argument is used up only if it names one:
            // "--autoplay newcomer --ui" steps over "newcomer", while "--autoplay --ui" leaves
            // --ui for the next turn of the loop.
            if (i + 1 < args.size() && ParseAutoplayModel(args[i + 1], o.autoplayModel)) ++i;
        } else if (a == "--ui") {
            o.ui = true;
        } else if (a == "--lang") {
            if (!value(v) || v.empty()) return fail("--lang needs a language code (en, fr, ja, zh-Hans, …)");
            std::string why;
            // The override is set during parsing, not at the start of the run, and it is also the
            // check of the code: LocManager supplies the reason for a refusal.
            if (!LocManager::SetLanguageOverride(v, &why)) return fail("--lang: " + why);
            o.lang = v;
        } else if (a == "--now") {
            DateTime t{};
            // This parse is only a check and its result is dropped. The text is what is kept, and
            // ResetHeadlessWorld parses it again when it sets the simulated clock.
            if (!value(v) || !Clock::ParseDate(v.c_str(), t))
                return fail("--now needs a local date and time, YYYY-MM-DDTHH:MM:SS");
            o.now = v;
        } else if (a == "--videos") {
            if (!value(v)) return fail("--videos needs complete, fail or none");
            if (v == "complete")
                o.videos = Tamber::VideoAnswer::Completed;
            else if (v == "fail")
                o.videos = Tamber::VideoAnswer::Failed;
            else if (v == "none")
                o.videos = Tamber::VideoAnswer::Unavailable;
            else
                return fail(fmt::format("--videos must be complete, fail or none, not '{}'", v));
        } else if (a == "--ui-out") {
            if (!value(v) || v.empty()) return fail("--ui-out needs a file name");
            o.uiOut = v;
        } else if (a == "--level" || a == "--tuning" || a == "--actions" || a == "--state-out" ||
                   a == "--events-out" || a == "--prefs-dir") {
            // An empty name is refused because an empty field in SimOptions means that the flag
            // was not given: an empty stateOut, for instance, stands for standard output. The same
            // check covers --prefs-dir, whose value is a folder.
            if (!value(v) || v.empty()) return fail(fmt::format("{} needs a file name", a));
            if (a == "--level")
                o.levelFile = v;
            else if (a == "--tuning")
                o.tuningFile = v;
            else if (a == "--actions")
                o.actionsFile = v;
            else if (a == "--state-out")
                o.stateOut = v;
            else if (a == "--events-out")
                o.eventsOut = v;
            else
                o.prefsDir = v;
        } else if (a == "--seconds" || a == "--dt") {
            double d = 0;
            if (!value(v) || !ParseDouble(v, d)) return fail(fmt::format("{} needs a finite number", a));
            if (a == "--seconds") {
                // Zero is allowed and gives a run of no frames, whose state is that of the level
                // scene before its first tick.
                if (d < 0 || d > kMaxSeconds)
                    return fail(fmt::format("--seconds must be 0 to {} (a day)", kMaxSeconds));
                o.seconds = d;
            } else {
                // The lower bound also keeps dt above zero, which the divisions by dt below and in
                // SimRunLevel depend on.
                if (d < kMinDt || d > 1) return fail(fmt::format("--dt must be {} to 1 second", kMinDt));
                o.dt = d;
            }
        } else if (a == "--seed" || a == "--level-number" || a == "--campaign" || a == "--tournament") {
            int n = 0;
            if (!value(v) || !ParseInt(v, n)) return fail(fmt::format("{} needs an integer", a));
            if (a == "--seed") {
                // Any int is a valid seed, zero and negative numbers included, so there is no
                // range check here as there is for the other integers.
                o.seed = n;
            } else if (a == "--level-number") {
                if (n < 0 || n > kMaxLevelNumber)
                    return fail(fmt::format("--level-number must be 0 to {}", kMaxLevelNumber));
                o.levelNumber = n;
            } else {
                // Both counts share one range, starting at 1 because a request for no runs has no
                // meaning. The fields are optionals, so "not given" needs no special number.
                if (n < 1 || n > kMaxRuns) return fail(fmt::format("{} must be 1 to {}", a, kMaxRuns));
                (a == "--campaign" ? o.campaign : o.tournament) = n;
            }
        } else if (a == "--battle-difficulty") {
            double d = 0;
            // The range is symmetric, so one test on the absolute value covers both ends; -1000
            // and 1000 themselves are accepted.
            if (!value(v) || !ParseDouble(v, d) || std::fabs(d) > kMaxDifficulty)
                return fail(
                    fmt::format("--battle-difficulty needs a number from -{0} to {0}", kMaxDifficulty));
            // The range check above comes first, so the narrowing to float can only round the
            // value, never overflow.
            o.battleDifficulty = static_cast<float>(d);
        } else if (a == "--mode") {
            if (!value(v)) return fail("--mode needs campaign, battle or daily");
            if (v == "campaign")
                o.mode = EGameMode::CAMPAIGN;
            else if (v == "battle")
                o.mode = EGameMode::BATTLE;
            else if (v == "daily")
                o.mode = EGameMode::DAILY_CHALLENGE;
            else
                return fail(fmt::format("--mode must be campaign, battle or daily, not '{}'", v));
        } else {
            return fail(fmt::format("unknown argument '{}'", a));
        }
    }
    // For campaign and tournament the test is whether the optional holds a value, not what the
    // value is. One of the four sources is enough, and a level file given along with another is
    // not refused.
    if (o.levelFile.empty() && !o.campaign && !o.tournament && !o.ui)
        return fail("--level FILE is required (or --ui, --campaign N, --tournament N)");
    // Each bound above can finish on its own; together they must too.
    if (o.seconds / o.dt > kMaxFrames)
        return fail(
            fmt::format("--seconds {} at --dt {} is more than {} frames", o.seconds, o.dt, kMaxFrames));
    return o;
}

}  // namespace lf
