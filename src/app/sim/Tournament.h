// The simulator's match runner (--tournament N): plays N seeded matches of one level, the player's side
// played by the autoplay player against the level's bots, and prints the win rate, the mean and spread of
// the match length and the captures per team as one JSON document.
#pragma once

#include <string>

#include "app/sim/SimOptions.h"
#include "platform/Json.h"

namespace lf {

// Plays the matches and prints the summary to standard output (or opts.stateOut when set). Returns 0,
// or 3 when the level file cannot be used (the message goes to standard error).
int RunTournament(const SimOptions& opts);

// The same without printing: fills `summary` (the document RunTournament prints). Returns the exit code;
// on failure `error` holds the message.
int PlayTournament(const SimOptions& opts, Json& summary, std::string* error = nullptr);

}  // namespace lf
