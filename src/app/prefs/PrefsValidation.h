// The save tool's checks of a value before it goes into the store: key names, text encoding, finite
// numbers, and the type and range the game's key index gives each key. `set` and `import` use the same
// checks, so a value the one refuses cannot come in through the other.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/PreferenceStore.h"
#include "platform/Utf8.h"

namespace lf {

// Longest key name the tool accepts: far above any key of the game, low enough to keep a bad file from
// filling the store with names nobody can read.
inline constexpr size_t kMaxPrefKeyBytes = 1024;

// The text with every byte that would not show plainly (control characters, invalid UTF-8, backslash and
// the double quote) written as an escape (\n, \", \xFF, …), for messages that quote a key or a value.
std::string Printable(std::string_view text);

// Why `key` cannot be a key name (empty, too long, not UTF-8, a control character or NUL), or nothing.
std::optional<std::string> KeyNameProblem(std::string_view key);

// Why `entry` cannot be stored, or nothing: its key name, a float that is not finite, text that is not
// UTF-8, a type other than the one the key index gives the key (allowed with allowOtherType) or a number
// outside the range the index states. The message names the key.
std::optional<std::string> EntryProblem(const PrefEntry& entry, bool allowOtherType);

}  // namespace lf
