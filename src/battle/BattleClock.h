// The battle's own speed: the multiplier of growth, unit speed, the golden boost clock, the hazard
// clocks and the bots' waits. 1 is normal play; fast forward raises it, a tutorial popup holds it at 0.
// Units and bots read it here every frame; the game flow and the features above set it.
//
// It sits beside the engine's time scale rather than on it: the time scale stops everything (a pause,
// a lost connection), the game speed only the battle's rules.
#pragma once

namespace lf {

class BattleClock {
public:
    static constexpr float kNormalSpeed = 1.0f;

    static float GameSpeed() { return s_gameSpeed; }
    static bool IsNormalSpeed() { return s_gameSpeed == kNormalSpeed; }
    static void SetSpeed(float speed) { s_gameSpeed = speed; }
    static void SetNormalSpeed() { s_gameSpeed = kNormalSpeed; }

    // A popup that holds the battle (speed 0 while it explains something) sets the speed and later gives
    // back only what it set: when someone else changed the speed meanwhile (fast forward switched off at
    // the end of the level), that change stands.
    struct SpeedOverride {
        float previous = kNormalSpeed;
        float set = kNormalSpeed;
    };
    static SpeedOverride Override(float speed) {
        const SpeedOverride o{s_gameSpeed, speed};
        s_gameSpeed = speed;
        return o;
    }
    static void Restore(const SpeedOverride& o) {
        if (s_gameSpeed == o.set) s_gameSpeed = o.previous;
    }
    // Tests and the simulator: back to normal speed between runs.
    static void Reset() { s_gameSpeed = kNormalSpeed; }

private:
    static inline float s_gameSpeed = kNormalSpeed;
};

}  // namespace lf
