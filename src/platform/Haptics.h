// Vibration pulses behind an interface. A player setting switches them off (Haptics::SetEnabled); with
// no backend set, pulses go to a silent NullHaptics, which tests also use to read back what was sent.
#pragma once

#include <memory>
#include <vector>

namespace lf {

enum class HapticPulse { Light, Medium, Heavy, Soft, Success };

class IHaptics {
public:
    virtual ~IHaptics() = default;
    virtual void Pulse(HapticPulse pulse) = 0;
};

class NullHaptics : public IHaptics {
public:
    void Pulse(HapticPulse pulse) override { pulses_.push_back(pulse); }
    const std::vector<HapticPulse>& Pulses() const { return pulses_; }
    void Clear() { pulses_.clear(); }

private:
    std::vector<HapticPulse> pulses_;
};

class Haptics {
public:
    // Takes ownership; null puts back the silent default.
    static void SetBackend(std::unique_ptr<IHaptics> backend);
    static IHaptics& Backend();
    // Off: pulses are dropped before they reach the backend. On by default.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    static void Light() { Send(HapticPulse::Light); }
    static void Medium() { Send(HapticPulse::Medium); }
    static void Heavy() { Send(HapticPulse::Heavy); }
    static void Soft() { Send(HapticPulse::Soft); }
    static void Success() { Send(HapticPulse::Success); }
    static void Send(HapticPulse pulse);
};

}  // namespace lf
