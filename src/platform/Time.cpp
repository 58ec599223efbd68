/*
 * Supplies the current instant and its calendar fields from one of two sources, picked by a flag
 * that Now and Local both read. After SetSimulated has stored a start, Now adds the engine's
 * unscaled seconds to it and Local splits times in UTC; otherwise the system clock and the
 * machine's zone are used.
 */
#include "platform/Time.h"

#include <cstdio>
#include <ctime>

namespace lf {
namespace {
bool g_simulated = false;
DateTime g_start{};
}  // namespace

DateTime Clock::Now() {
    if (!g_simulated) return std::chrono::system_clock::now();
    auto offset = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(Time::unscaledTime()));
    return g_start + offset;
}

LocalDateTime Clock::Local(DateTime t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    if (g_simulated)
        gmtime_r(&tt, &tm);
    else
        localtime_r(&tt, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_wday,
            tm.tm_yday + 1};
}

void Clock::SetSimulated(DateTime start) {
    g_simulated = true;
    g_start = start;
}

void Clock::SetReal() { g_simulated = false; }
bool Clock::IsSimulated() { return g_simulated; }

bool Clock::ParseDate(const char* text, DateTime& out) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    // Filled when a character follows the seconds. That makes n 7 rather than 6, so a full time
    // with a zone letter after it is turned down.
    char tail = 0;
    int n = std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (!(n == 3 || n == 6)) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
        return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    out = std::chrono::system_clock::from_time_t(timegm(&tm));
    return true;
}

}  // namespace lf
