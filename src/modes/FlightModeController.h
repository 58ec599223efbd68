// Entry point of the offline blocker used by a level: a watch on the internet connection while playing.
// The flight-mode feature fills it in; this build never reports a lost connection, so the callbacks are
// kept and never called.
#pragma once

#include <functional>

namespace lf {

class FlightModeController {
public:
    // Returns an id for UnregisterFromInGameDisconnection.
    static int RegisterToInGameDisconnection(std::function<void()> onLoss, std::function<void()> onReturn) {
        (void)onLoss;
        (void)onReturn;
        return ++s_nextId;
    }
    static void UnregisterFromInGameDisconnection(int /*id*/) {}

private:
    static inline int s_nextId = 0;
};

}  // namespace lf
