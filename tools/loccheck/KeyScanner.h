// Finds the localization keys the game's code and screens ask for: string literals passed to
// LocManager::Get, LocManager::Format, LocManager::FormatArgs or a Loc("…") helper, assigned to a
// locKey or locId field, and "locKey" / "locId" members of screen JSON files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lf::loccheck {

struct KeyUse {
    std::string key;
    std::string file;
    int line = 0;  // 0 when the file has no line to point at (JSON screens)
};

// Keys used by one C++ source text. Comments and the insides of other literals are not read; a call
// whose key is not a literal (a variable, a built string) cannot be checked and is not listed.
std::vector<KeyUse> ScanSourceText(std::string_view text, std::string_view fileName);

// Keys used by one screen document; false (and a message in *error) when it is not valid JSON.
bool ScanScreenJson(std::string_view text, std::string_view fileName, std::vector<KeyUse>& uses,
                    std::string* error);

// Every .h/.hpp/.cpp/.cc/.cxx/.inl file under dir, in path order.
std::vector<std::filesystem::path> SourceFiles(const std::filesystem::path& dir);
// Every .json file under dir, in path order.
std::vector<std::filesystem::path> JsonFiles(const std::filesystem::path& dir);

}  // namespace lf::loccheck
