// The simulator's campaign runner (--campaign N): boots the game as a player's device would (the boot
// scene, the tuning, the game flow in "Main") and plays N campaign levels in a row through GameManager,
// which chooses each level from the catalogue, seeds the shared random generator with the level number and
// saves the progress as it goes (in --prefs-dir, so a later run carries on from there).
//
// The player's side is played by the autoplay player (--autoplay) or by scripted "connect" / "disconnect"
// actions (--actions, applied in every level, times counted from that level's play start). Each level ends
// when it is won or lost, or after --seconds of simulated time (the run then stops there). A won or lost
// level brings its result screen, as in the game: the runner presses the button that leads on (the
// victory screen's green button, which claims the coin multiplier, or the defeat screen's retry) as soon as
// it can be pressed, and the level counts as finished when the screen has gone. The game flow
// chooses the mode (campaign), the level numbers and the seeds, so --mode, --level-number and --seed do not
// apply; --tuning, --dt, --no-bots and --prefs-dir do.
//
// Output: the state document (standard output or --state-out)
//   {"result": last level's result, "levels": [{"index", "level", "name", "result", "time", "frames",
//    "buildingsLost", "connections"}…] (time and frames up to the result; the progress after the screen),
//    "progress": {"LevelProgress", "HighestLevelProgress", "Coins", "Crowns", "CurrentWinStreak"}}
// and, with --events-out, one JSON line per event ("levelStarted", "linked", "captured", "levelResult",
// "minigame": the reward mini-game placement a won game asked for).
// A line per finished level also goes to standard error, so a long run can be followed.
#pragma once

#include <string>
#include <vector>

#include "app/sim/SimOptions.h"
#include "platform/Json.h"

namespace lf {

// Plays the campaign and writes the outputs. Returns 0 (whatever the results), or 3 when the tuning or
// actions file cannot be used, no level catalogue can be loaded, or the game flow meets a catalogue entry
// it cannot play (missing file, a document the loader refuses, nothing to win: the message names the
// level number, the file and the problem, and goes to standard error).
int RunCampaign(const SimOptions& opts);

// The same without writing: fills the state document and the event lines. On failure returns 3 and sets
// *error.
int PlayCampaign(const SimOptions& opts, Json& state, std::vector<std::string>& events, std::string* error);

}  // namespace lf
