/*
 * Sends pulses to one shared backend; SetBackend swaps null for NullHaptics, so Slot holds an
 * object that Send and Backend can dereference unchecked.
 */
#include "platform/Haptics.h"

namespace lf {
namespace {
std::unique_ptr<IHaptics>& Slot() {
    static std::unique_ptr<IHaptics> backend = std::make_unique<NullHaptics>();
    return backend;
}
bool g_enabled = true;
}  // namespace

void Haptics::SetBackend(std::unique_ptr<IHaptics> backend) {
    Slot() = backend ? std::move(backend) : std::make_unique<NullHaptics>();
}

IHaptics& Haptics::Backend() {
    return *Slot();
}

void Haptics::SetEnabled(bool enabled) {
    g_enabled = enabled;
}

bool Haptics::IsEnabled() {
    return g_enabled;
}

void Haptics::Send(HapticPulse pulse) {
    // Only this path checks the flag; calls made through Backend() bypass it.
    if (g_enabled) Slot()->Pulse(pulse);
}

}  // namespace lf
