// The player models of the tools (simulator, levelcheck): "expert" is the AutoplayPlayer, "regular" and
// "newcomer" the HumanPacedPlayer's presets.
#pragma once

#include <string_view>

namespace lf {

enum class AutoplayModel { EXPERT, REGULAR, NEWCOMER };

// "expert", "regular" or "newcomer"; false (out unchanged) for any other name.
bool ParseAutoplayModel(std::string_view name, AutoplayModel& out);
const char* AutoplayModelName(AutoplayModel model);

}  // namespace lf
