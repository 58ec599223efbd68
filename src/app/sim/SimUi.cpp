// Taps, screen events and the screen dump of the simulator.
#include "app/sim/SimUi.h"

#include <vector>

#include "platform/Input.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiRect.h"
#include "ui/BaseScreenUi.h"
#include "ui/GameUi.h"

namespace lf {

namespace {
// Taps lift their finger on the frame after they pressed, as a quick tap does.
std::vector<Vector2>& PendingReleases() {
    // SimTap appends each point it pressed and SimReleaseTaps drains the list, so the Up goes to
    // the place of the Down even when the button has moved or gone in between.
    static std::vector<Vector2> pending;
    return pending;
}
constexpr int kTapFinger = 7;  // not the battle's usual finger 0, and never two taps at once
}  // namespace

void SimTap(const std::string& buttonId, const SimRecord& record) {
    // A refusal is an event in the record, not an error: the run goes on. The checks below run in
    // a fixed order and the first that fails gives the reason, so a hidden button never reaches
    // the calls that need a pointer.
    auto refuse = [&](const char* why) {
        record(Json::FromMembers({{"event", "tapRefused"}, {"button", buttonId}, {"why", why}}));
    };
    // The layout has to be current before the button is looked up, since the cover test and the
    // rectangle that places the finger depend on it.
    UiEventSystem::Get().EnsureLayout(true);
    UiButton* button = UiButton::Find(buttonId);
    if (!button) return refuse("not shown");
    if (!button->IsInteractable()) return refuse("not interactable");
    if (!UiEventSystem::Get().Reaches(button)) return refuse("covered");
    const Vector2 middle = button->rect()->screenRect().center();
    Input::Push({PointerEvent::Type::Down, kTapFinger, middle});
    PendingReleases().push_back(middle);
}

void SimReleaseTaps() {
    auto& pending = PendingReleases();
    for (const Vector2& p : pending) Input::Push({PointerEvent::Type::Up, kTapFinger, p});
    // Emptied after the Ups are pushed, so that each press gets exactly one release.
    pending.clear();
}

bool SimTappable(const std::string& buttonId) {
    UiEventSystem::Get().EnsureLayout(true);
    UiButton* button = UiButton::Find(buttonId);
    return button && button->IsInteractable() && UiEventSystem::Get().Reaches(button);
}

std::string SimForwardButton() {
    GameUi* ui = GameUi::Instance();
    if (!ui) return {};
    std::vector<BaseScreenUi*> screens = ui->Screens();
    // Walks from the back of the list because the last screen is the topmost. A shown screen
    // without a forward button does not end the search; the one below it is asked next.
    for (auto it = screens.rbegin(); it != screens.rend(); ++it) {
        BaseScreenUi* s = *it;
        if (!s->isShown() || !s->gameObject().activeInHierarchy()) continue;
        if (std::string id = s->ForwardButtonId(); !id.empty()) return id;
    }
    return {};
}

void SimWaitingTaps::Add(std::string buttonId, double after) {
    // -1 marks a button not yet seen ready; simulated time starts at 0, so it cannot be mistaken
    // for a real moment.
    pending_.push_back({std::move(buttonId), after, -1});
}

void SimWaitingTaps::Step(double now, const SimRecord& record) {
    // Entries that still wait are moved down in place. keep never passes i, so no unread entry is
    // overwritten, and a tap that fires is dropped simply by not being kept.
    size_t keep = 0;
    for (size_t i = 0; i < pending_.size(); ++i) {
        Pending& p = pending_[i];
        // An empty id stays empty in the entry and is resolved again at each step, so it follows
        // whichever screen is on top at that time.
        const std::string id = p.id.empty() ? SimForwardButton() : p.id;
        if (id.empty() || !SimTappable(id)) {
            p.readySince = -1;  // it went away again: wait for it anew
            pending_[keep++] = p;
            continue;
        }
        if (p.readySince < 0) p.readySince = now;
        // With after = 0.5 and a button first ready at 2.0, the tap fires at the first step whose
        // time reaches 2.5. The small term keeps rounding in the subtraction from costing an extra
        // frame; after = 0 fires in the step that finds the button ready.
        if (now - p.readySince + 1e-9 < p.after) {
            pending_[keep++] = p;
            continue;
        }
        SimTap(id, record);
    }
    pending_.resize(keep);
}

int SubscribeScreenEvents(SimRecord record) {
    // The listener holds its own copy of the recorder, so the caller's may go away, but whatever
    // the recorder points to must live until the returned id is removed.
    return GameUi::ScreenShownChanged.Add([record](BaseScreenUi* screen, bool shown) {
        if (!screen) return;
        Json e = Json::FromMembers({{"event", shown ? "screenShown" : "screenHidden"},
                                    {"screen", std::string(screen->ScreenClass())}});
        // A screen that goes says what it showed last (a result screen: the coins it paid).
        if (!shown)
            if (Json state = screen->DumpState(); !state.IsNull()) e.Set("state", std::move(state));
        record(std::move(e));
    });
}

Json DumpScreens() {
    if (GameUi* ui = GameUi::Instance()) return ui->DumpScreens();
    return Json::Array();
}

}  // namespace lf
