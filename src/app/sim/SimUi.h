// The simulator's side of the screens: taps on buttons by id, the shown and hidden events, and the dump of
// what is on screen (--ui-out).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace lf {

using SimRecord = std::function<void(Json)>;

// Presses and releases the button with this id where it is on screen, as a finger would, when it is shown,
// usable and not covered; otherwise records {"event": "tapRefused", "button": id, "why": …}.
void SimTap(const std::string& buttonId, const SimRecord& record);
// Records {"event": "screenShown"|"screenHidden", "screen": class} for every screen change (a hidden
// screen with a state adds it as "state"); returns the listener id (GameUi::ScreenShownChanged).
int SubscribeScreenEvents(SimRecord record);
// The screens shown now, in drawing order: [{"class", "alpha", "texts": [...], "buttons": [{"id", "text",
// "interactable"}]}]; an empty array without a screen set.
Json DumpScreens();
// Releases of taps pressed on an earlier frame are due: the simulator calls this before each step.
void SimReleaseTaps();
// Whether a tap on the button would land now (shown, usable, not covered).
bool SimTappable(const std::string& buttonId);
// The button that leads on from the topmost shown screen that has one (a result screen), or "".
std::string SimForwardButton();

// Taps that wait for their button: each one taps `after` seconds after the first frame its button could
// be tapped. An empty id means the forward button of whatever screen is on top then.
class SimWaitingTaps {
public:
    void Add(std::string buttonId, double after);
    // Called before each frame with the simulated time.
    void Step(double now, const SimRecord& record);
    bool Empty() const { return pending_.empty(); }

private:
    struct Pending {
        std::string id;
        double after = 0;
        double readySince = -1;
    };
    std::vector<Pending> pending_;
};

}  // namespace lf
