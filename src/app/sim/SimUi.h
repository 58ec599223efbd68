// The simulator's side of the screens: taps on buttons by id, the shown and hidden events, and the dump of
// what is on screen (--ui-out).
#pragma once

#include <functional>
#include <string>

#include "platform/Json.h"

namespace lf {

using SimRecord = std::function<void(Json)>;

// Presses and releases the button with this id where it is on screen, as a finger would, when it is shown,
// usable and not covered; otherwise records {"event": "tapRefused", "button": id, "why": …}.
void SimTap(const std::string& buttonId, const SimRecord& record);
// Records {"event": "screenShown"|"screenHidden", "screen": class} for every screen change; returns the
// listener id (GameUi::ScreenShownChanged).
int SubscribeScreenEvents(SimRecord record);
// The screens shown now, in drawing order: [{"class", "alpha", "texts": [...], "buttons": [{"id", "text",
// "interactable"}]}]; an empty array without a screen set.
Json DumpScreens();
// Releases of taps pressed on an earlier frame are due: the simulator calls this before each step.
void SimReleaseTaps();

}  // namespace lf
