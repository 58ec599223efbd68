// Parsing of the desktop game's command line; every number is checked for a finite value in its range.
#include "app/game/AppOptions.h"

#include "services/LocManager.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace lf {
namespace {

// Splits at the first 'x' and writes w and h only when both halves pass, so a refused size leaves
// the defaults alone. "540x960" gives 540 and 960.
bool ParseSize(const std::string& s, int& w, int& h) {
    size_t x = s.find('x');
    if (x == std::string::npos) return false;
    char* end = nullptr;
    long a = std::strtol(s.c_str(), &end, 10);
    // The first number must end exactly at the 'x': "540 x960" stops at the space and is refused.
    if (end != s.c_str() + x) return false;
    long b = std::strtol(s.c_str() + x + 1, &end, 10);
    // The lower limit also catches missing numbers, which strtol reads as 0 ("x960", "540x").
    // Numbers too large for a long come back clamped to its limits and fail the range, so errno is
    // not needed here.
    if (*end != '\0' || a < 16 || b < 16 || a > 16384 || b > 16384) return false;
    w = static_cast<int>(a), h = static_cast<int>(b);
    return true;
}

// A finite number of seconds in [0, hi]: strtod also reads "nan", "inf" and "" (as 0), none of which is a
// moment a run can reach.
bool ParseSeconds(const std::string& s, double& out, double hi) {
    // strtod skips leading blanks by itself, so " 5" would pass without this test.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // Text left after the number ("5s") is refused. The isfinite test is needed besides the range,
    // because NaN compares false with both limits and would slip through.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(v) || v < 0 || v > hi) return false;
    out = v;
    return true;
}

// Whole decimal number in [lo, hi]; `out` changes only on success. Both limits must fit an int, or
// the cast at the end could lose bits.
bool ParseInt(const std::string& s, int& out, long lo, long hi) {
    if (s.empty() || std::isspace(static_cast<unsigned char>(s.front()))) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    // ERANGE matters where long has 32 bits: "3000000000" is clamped to 2147483647 there, which a
    // limit of 2147483647 would accept.
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// Written by hand, apart from the parser: a new option needs a branch in ParseAppOptions and a
// line here.
const char* AppUsage() {
    return "usage: lumenfall [--level FILE] [--windowed WxH] [--fullscreen] [--data-dir DIR] [--msaa N] "
           "[--no-audio] [--lang CODE] [--verbose]\n"
           "       lumenfall --screenshot OUT.png --level FILE --at SECONDS [--actions FILE] [--tuning "
           "FILE]\n"
           "                 [--size WxH] [--seed N] [--level-number N]\n"
           "       lumenfall --screenshot OUT.png --game [--data-dir DIR] [--autoplay] --at SECONDS "
           "[--actions FILE]\n"
           "                 [--size WxH] [--seed N]\n"
           "       lumenfall --bench-frames N --level FILE [--at SECONDS] [--size WxH]\n"
           "  --level FILE       play this level file (it restarts when it ends) instead of the campaign\n"
           "  --windowed WxH     window size in screen points (default 540x960, portrait)\n"
           "  --data-dir DIR     keep the saved progress in DIR\n"
           "  --lang CODE        texts in this language: en fr ja zh-Hans zh-Hant ko id de es it pt ru\n"
           "  --screenshot FILE  render the level at --at simulated seconds into a PNG, with no window\n"
           "  --actions FILE     timed player actions applied before the screenshot (simulator format)\n"
           "  --tuning FILE      tuning records over the shipped ones (simulator format)\n"
           "  --game             the screenshot starts the game as it starts (its flow and screens, the "
           "saved\n"
           "                     progress of --data-dir) instead of one level file\n"
           "  --autoplay         (with --game) the computer plays the player's side\n"
           "  --level-number N   the level's number in the campaign (1): power-ups, hazards and fast "
           "forward\n"
           "  --bench-frames N   render N frames offscreen after --at seconds and print frame times\n"
           "  --mouse-script F   replay mouse events \"SECONDS down|move|up X Y\" (window points, checks)\n"
           "  --capture FILE     save the window's picture after --capture-at SECONDS of real time, then "
           "quit\n"
           "  F3 in the window shows frame time, simulation time, draw calls and live units.\n";
}

// Reads the arguments once from left to right, stops at the first bad one, then checks the
// combinations. A repeated option with a value overwrites the earlier one: "--seed 1 --seed 2"
// gives 2.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string* error) {
    AppOptions o;
    auto fail = [&](const std::string& why) -> std::optional<AppOptions> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as it stands and moves i past it, so the loop does not read it
        // as an option. A leading dash is no obstacle, which lets "--seed -5" work. At the end of
        // the list it returns false and leaves `out` alone.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Cleared because the caller's string may hold older text, and only an empty one tells
            // help from an error. Arguments after --help are not looked at.
            if (error) error->clear();
            return std::nullopt;
        } else if (a == "--level") {
            if (!value(o.levelFile)) return fail("--level needs a file");
        } else if (a == "--windowed") {
            if (!value(v) || !ParseSize(v, o.windowWidth, o.windowHeight))
                return fail("--windowed needs WxH, e.g. 540x960");
            // The size alone cannot show that the option was given: "--windowed 540x960" equals
            // the defaults.
            o.windowModeGiven = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
            o.windowModeGiven = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return fail("--data-dir needs a folder");
        } else if (a == "--msaa") {
            if (!value(v) || !ParseInt(v, o.msaa, 0, 16)) return fail("--msaa needs a number 0..16");
            // Likewise, "--msaa 4" equals the default, so the flag records that it was asked for.
            o.msaaGiven = true;
        } else if (a == "--lang") {
            std::string why;
            // An empty code is refused because an empty `lang` means no --lang, and the game then
            // applies the saved language.
            if (!value(o.lang) || o.lang.empty())
                return fail("--lang needs a language code (en, fr, ja, zh-Hans, …)");
            // Takes effect during parsing, so the override is already set if a later argument
            // fails.
            if (!LocManager::SetLanguageOverride(o.lang, &why)) return fail("--lang: " + why);
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--no-audio") {
            o.audio = false;
        } else if (a == "--game") {
            o.game = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return fail("--screenshot needs an output file");
        } else if (a == "--at") {
            if (!value(v) || !ParseSeconds(v, o.at, 36000))
                return fail("--at needs seconds between 0 and 36000");
        } else if (a == "--actions") {
            if (!value(o.actionsFile)) return fail("--actions needs a file");
        } else if (a == "--tuning") {
            if (!value(o.tuningFile)) return fail("--tuning needs a file");
        } else if (a == "--mouse-script") {
            if (!value(o.mouseScript)) return fail("--mouse-script needs a file");
        } else if (a == "--capture") {
            if (!value(o.captureFile)) return fail("--capture needs an output file");
        } else if (a == "--capture-at") {
            if (!value(v) || !ParseSeconds(v, o.captureAt, 36000))
                return fail("--capture-at needs seconds between 0 and 36000");
        } else if (a == "--size") {
            if (!value(v) || !ParseSize(v, o.shotWidth, o.shotHeight))
                return fail("--size needs WxH, e.g. 540x960");
        } else if (a == "--seed") {
            // The limits are symmetric: -2147483648 is refused although it fits an int.
            if (!value(v) || !ParseInt(v, o.seed, -2147483647L, 2147483647L))
                return fail("--seed needs a number");
        } else if (a == "--level-number") {
            if (!value(v) || !ParseInt(v, o.levelNumber, 0, 2147483647L))
                return fail("--level-number needs a number, 0 or more");
        } else if (a == "--bench-frames") {
            // At least 1, since 0 stands for no benchmark in the check after the loop.
            if (!value(v) || !ParseInt(v, o.benchFrames, 1, 1000000))
                return fail("--bench-frames needs a count");
        } else {
            // Options and values must be separate arguments, so "--seed=5" ends here, as does a
            // bare file name.
            return fail("unknown argument " + a);
        }
    }
    // Combinations are checked after the loop so that the order of the options does not matter.
    if (o.game && o.screenshot.empty()) return fail("--game goes with --screenshot");
    // Testing `game` is enough: the check above has already tied it to --screenshot.
    if (o.autoplay && !o.game) return fail("--autoplay goes with --screenshot --game");
    // --game replaces the level file for a screenshot only; a benchmark needs the file even with
    // --game. Without either option an empty levelFile is fine and means the campaign.
    if (((!o.screenshot.empty() && !o.game) || o.benchFrames > 0) && o.levelFile.empty())
        return fail("--screenshot and --bench-frames need --level FILE (or --game for a screenshot)");
    return o;
}

}  // namespace lf
