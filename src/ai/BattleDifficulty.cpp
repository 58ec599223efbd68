/*
 * Holds the override and provider in process-wide state, consulted afresh on each read.
 */
#include "ai/BattleDifficulty.h"

#include <utility>

namespace lf {
namespace {
std::optional<float> g_override;
std::function<float()> g_provider;
}  // namespace

float BattleDifficulty::Current() {
    // Tests presence, not value, so an override of 0 still wins.
    if (g_override) return *g_override;
    // Calling an empty std::function would throw.
    if (g_provider) return g_provider();
    return kDefault;
}

void BattleDifficulty::SetOverride(std::optional<float> value) {
    g_override = value;
}

void BattleDifficulty::SetProvider(std::function<float()> provider) {
    g_provider = std::move(provider);
}

}  // namespace lf
