// The localization table checker's rules: the table's own faults (keys, cells, placeholders, UTF-8) and
// the keys the code and screens use that the table lacks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "KeyScanner.h"

namespace lf::loccheck {

enum class Severity { Error, Warning };

struct Issue {
    Severity severity = Severity::Error;
    std::string file;
    std::string key;       // empty when the fault is not about one key
    std::string language;  // the column, empty when the fault is not about one cell
    std::string message;

    // "error: FILE: key "K" [French]: message"
    std::string ToString() const;
};

struct TableCheck {
    std::vector<Issue> issues;
    std::vector<std::string> keys;  // the table's keys in order, duplicates once
    bool readable = false;          // the document parsed and has a locEntries array
};

// Every rule over one table document: each entry has a key (a string that is not empty, valid UTF-8,
// not seen before) and a non-empty, valid UTF-8 text in all twelve columns; texts hold no stray
// brace and the same placeholders as the English text; members that are not columns are warned about,
// and so is a languageOverride left set.
TableCheck CheckTable(std::string_view text, std::string_view fileName);

// Keys used but not in the table (errors, one per key, naming the first place it is used) and table keys
// nothing uses (warnings).
std::vector<Issue> CheckUses(const std::vector<std::string>& tableKeys, const std::vector<KeyUse>& uses,
                             std::string_view tableFile);

}  // namespace lf::loccheck
