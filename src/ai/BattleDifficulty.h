// The battle difficulty value that chooses how battle-mode and daily-challenge bots play. Battle mode
// owns the real value (it rises with victories and falls with defeats); until it stores one, or when a
// tool fixes it (the simulator's --battle-difficulty), this is where the bots read it.
#pragma once

#include <functional>
#include <optional>

namespace lf {

class BattleDifficulty {
public:
    // The value the bots read: the override when one is set, else the provider's answer, else the default.
    static float Current();
    // A fixed value (the simulator's --battle-difficulty, tests); nullopt removes it.
    static void SetOverride(std::optional<float> value);
    // Where the value comes from when no override is set (battle mode registers its difficulty here).
    static void SetProvider(std::function<float()> provider);
    // The value of a new player when nothing else knows better.
    static constexpr float kDefault = 2.0f;
};

}  // namespace lf
