// The local notification that calls the player back when every power-up is ready again. The manager keeps
// one notification scheduled for the moment the last registered power-up finishes its cooldown; the
// device delivers it through a sender. The desktop game's sender writes it to the log; the simulator's
// and the tests' senders record it. Without a sender (power-ups off, no title) scheduling does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Event.h"

namespace lf {

class INotificationSender {
public:
    virtual ~INotificationSender() = default;
    virtual void Init() = 0;
    virtual bool AppWasOpenedViaNotification() = 0;
    // Replaces any notification scheduled earlier with this one, due in sendInSeconds.
    virtual void SendPowerUpNotification(const std::string& title, const std::string& description,
                                         int sendInSeconds) = 0;
};

// Writes what it is asked to the log and delivers nothing.
class DummyNotificationSender : public INotificationSender {
public:
    void Init() override;
    bool AppWasOpenedViaNotification() override { return false; }
    void SendPowerUpNotification(const std::string& title, const std::string& description,
                                 int sendInSeconds) override;
};

// The desktop game's sender: there is no notification service to hand it to, so it says in the log what
// would be delivered and when.
class DesktopNotificationSender : public DummyNotificationSender {
public:
    void Init() override;
    void SendPowerUpNotification(const std::string& title, const std::string& description,
                                 int sendInSeconds) override;
};

// Keeps every request (tests, the simulator) and tells a listener of each.
class RecordingNotificationSender : public INotificationSender {
public:
    struct Sent {
        std::string title;
        std::string description;
        int sendInSeconds = 0;
    };
    std::vector<Sent> sent;
    int initCount = 0;
    bool openedViaNotification = false;
    std::function<void(const Sent&)> onSent;

    void Init() override { ++initCount; }
    bool AppWasOpenedViaNotification() override { return openedViaNotification; }
    void SendPowerUpNotification(const std::string& title, const std::string& description,
                                 int sendInSeconds) override;
};

class NotificationManager {
public:
    static constexpr const char* kDefaultTitle = "PowerUps ready";
    static constexpr const char* kDefaultDescription = "All your power ups are available!";

    // The platform's start: with power-ups on and a notification title, the sender is installed and
    // initialised; otherwise none is (and any earlier one is dropped). Returns the installed sender.
    static INotificationSender* Start(std::unique_ptr<INotificationSender> platformSender);
    static INotificationSender* Sender();

    // A power-up whose wait counts toward the notification: timeLeft gives its whole seconds to wait.
    static void RegisterPowerUp(std::string powerId, std::function<int()> timeLeft);
    static void ClearPowerUps();
    static size_t RegisteredCount();
    // Schedules the notification for the longest wait of the registered power-ups (nothing when all are
    // ready, power-ups are off or there is no sender).
    static void RefreshNotification();
    static bool AppWasOpenedViaNotificationClick();
    // The application came back from the background: a start from the notification is reported.
    static void OnApplicationResumed();

    // Tests and the simulator: no sender, nothing registered.
    static void Reset();
};

}  // namespace lf
