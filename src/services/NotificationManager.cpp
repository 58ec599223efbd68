// The power-ups' ready notification.
#include "services/NotificationManager.h"

#include <algorithm>

#include "platform/Log.h"
#include "services/AnalyticsManager.h"
#include "services/Tuning.h"
#include "services/tuning/PowerUpsConfig.h"

namespace lf {

namespace {

// Keeps one sender and a list of power-ups in a single shared state, and turns the longest
// remaining wait into one notification request. Start decides whether a sender exists, and
// RefreshNotification sends nothing until it has installed one. Registrations are separate from
// that and survive another Start. Waits are read only during RefreshNotification, so a later
// change in a cooldown reaches the sender at the next call.
struct Registered {
    std::string powerId;
    std::function<int()> timeLeft;
};

struct State {
    std::unique_ptr<INotificationSender> sender;
    std::vector<Registered> powers;
};

// Created on first use, so the state is ready even when another file's static initialisation calls
// in.
State& S() {
    static State s;
    return s;
}

// An empty text counts as blank too, since all_of is true for an empty range. Codes 9 to 13 are
// the tab, line-break and carriage-return characters.
bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); });
}

}  // namespace

void DummyNotificationSender::Init() {
    Log::Info("DummyNotificationSender - Initialized");
}

void DummyNotificationSender::SendPowerUpNotification(const std::string& title,
                                                      const std::string& description, int sendInSeconds) {
    Log::Infof("DummyNotificationSender - Sending notification in {} > {}:{}", sendInSeconds, title,
               description);
}

void DesktopNotificationSender::Init() {
    Log::Info("Notifications: the desktop has no delivery; scheduled notifications are written here");
}

// The answer about being opened from a notification is inherited and always false, so no click
// event is sent on the desktop.
void DesktopNotificationSender::SendPowerUpNotification(const std::string& title,
                                                        const std::string& description, int sendInSeconds) {
    Log::Infof("Notification in {} s: {}: {}", sendInSeconds, title, description);
}

void RecordingNotificationSender::SendPowerUpNotification(const std::string& title,
                                                          const std::string& description, int sendInSeconds) {
    sent.push_back({title, description, sendInSeconds});
    // Called after the request is stored, so the listener finds it in sent. Its argument refers to
    // the vector's last element and does not survive a further push_back.
    if (onSent) onSent(sent.back());
}

INotificationSender* NotificationManager::Start(std::unique_ptr<INotificationSender> platformSender) {
    const auto& cfg = RemoteConfigLoader::Get<PowerUpsConfig>();
    // Dropped before the checks, so a refused start leaves no sender behind, and pointers returned
    // earlier become invalid.
    S().sender.reset();
    if (!cfg.IsEnabled || cfg.NotificationTitle.empty() || !platformSender) return nullptr;
    S().sender = std::move(platformSender);
    S().sender->Init();
    return S().sender.get();
}

INotificationSender* NotificationManager::Sender() {
    return S().sender.get();
}

// Ids are not compared: registering one twice raises RegisteredCount but not the longest wait.
// Whatever timeLeft captures must live until ClearPowerUps or Reset.
void NotificationManager::RegisterPowerUp(std::string powerId, std::function<int()> timeLeft) {
    S().powers.push_back({std::move(powerId), std::move(timeLeft)});
}

void NotificationManager::ClearPowerUps() {
    S().powers.clear();
}

size_t NotificationManager::RegisteredCount() {
    return S().powers.size();
}

void NotificationManager::RefreshNotification() {
    // Waits of 30, 0 and 120 give 120, the moment the last one is ready. Starting at 0 makes
    // negative waits count as ready, and empty callbacks are skipped.
    int longest = 0;
    for (const Registered& p : S().powers)
        if (p.timeLeft) longest = std::max(longest, p.timeLeft());
    if (longest <= 0) return;
    const auto& cfg = RemoteConfigLoader::Get<PowerUpsConfig>();
    INotificationSender* sender = S().sender.get();
    // The switch is read again here, since the sender stays installed if the configuration changes
    // after Start.
    if (!cfg.IsEnabled || !sender) return;
    // Start refuses only an empty title; one made of spaces gets past it and is replaced by the
    // default here.
    const std::string title = Blank(cfg.NotificationTitle) ? kDefaultTitle : cfg.NotificationTitle;
    const std::string description =
        Blank(cfg.NotificationDescription) ? kDefaultDescription : cfg.NotificationDescription;
    sender->SendPowerUpNotification(title, description, longest);
}

bool NotificationManager::AppWasOpenedViaNotificationClick() {
    INotificationSender* sender = S().sender.get();
    return sender && sender->AppWasOpenedViaNotification();
}

void NotificationManager::OnApplicationResumed() {
    if (AppWasOpenedViaNotificationClick()) AnalyticsManager::SendEvent(AnalyticsData("power_notif_clicked"));
}

void NotificationManager::Reset() {
    S().sender.reset();
    S().powers.clear();
}

}  // namespace lf
