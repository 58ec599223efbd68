// Frame time and the local date-time clock. The engine writes the frame values once per frame;
// tests and the simulator step the engine with a fixed delta and give the clock a fixed start date.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace lf {

class Time {
public:
    static float deltaTime() { return deltaTime_; }          // scaled by timeScale
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    static double time() { return time_; }                   // scaled seconds since start
    static double unscaledTime() { return unscaledTime_; }   // real seconds since start
    static double realtimeSinceStartup() { return unscaledTime_; }
    static float timeScale() { return timeScale_; }
    static void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    static uint64_t frameCount() { return frameCount_; }

private:
    friend class Engine;
    static inline float deltaTime_ = 0;
    static inline float unscaledDeltaTime_ = 0;
    static inline double time_ = 0;
    static inline double unscaledTime_ = 0;
    static inline float timeScale_ = 1;
    static inline uint64_t frameCount_ = 0;
};

using DateTime = std::chrono::system_clock::time_point;

struct LocalDateTime {
    int year, month, day;       // month 1-12, day 1-31
    int hour, minute, second;
    int dayOfWeek;              // 0 = Sunday
    int dayOfYear;              // 1-366
};

// The local date and time. Real by default; a fixed start date makes it advance with the engine's
// unscaled time instead, so runs are repeatable.
class Clock {
public:
    static DateTime Now();
    static LocalDateTime Local(DateTime t);
    static LocalDateTime LocalNow() { return Local(Now()); }
    static double SecondsBetween(DateTime from, DateTime to) {
        return std::chrono::duration<double>(to - from).count();
    }

    // Simulated: Now() = start + seconds of unscaled engine time. Local() then uses UTC, so a run
    // does not depend on the machine's time zone.
    static void SetSimulated(DateTime start);
    static void SetReal();
    static bool IsSimulated();
    // Parses "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" (UTC); returns false on bad text.
    static bool ParseDate(const char* text, DateTime& out);
};

}  // namespace lf
