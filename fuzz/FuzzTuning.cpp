// Fuzz target: the tuning reader. The input is an override document over an empty tuning folder; the
// loader reads every record of the index from it (with the unknown-name warnings) and the records are
// asked what the game asks them. Nothing may crash or trip the sanitizers whatever the values.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "FuzzSupport.h"
#include "platform/Tamber.h"
#include "services/RemoteConfig.h"

namespace {
std::filesystem::path g_emptyDir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lf::fuzz::QuietLogs();
    g_emptyDir = std::filesystem::temp_directory_path() / ("lf_fuzz_tuning_" + std::to_string(::getpid()));
    std::filesystem::create_directories(g_emptyDir);
    lf::Tamber::SetTuningDirectory(g_emptyDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lf;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Tamber::ClearTuningOverrides();
    Tamber::SetTuningOverride(text, "fuzz.json");
    RemoteConfigLoader::InitializeABTest();
    // The records fetched on first use, and the record logic that does arithmetic on tuned values.
    (void)RemoteConfigLoader::Get<FlightModeConfig>();
    (void)RemoteConfigLoader::Get<QualityTunerConfig>();
    (void)RemoteConfigLoader::Get<RNGWheelRemoteConfig>();
    (void)RemoteConfigLoader::Get<RNGRewardsRemoteConfig>();
    (void)RemoteConfigLoader::Get<RNGMinigamesRemoteConfig>();
    (void)RemoteConfigLoader::Get<WinRewardDatas>();
    (void)RemoteConfigLoader::Get<SkinPricesDatas>();
    (void)RemoteConfigLoader::Get<PowerUpShopDatas>();
    (void)RemoteConfigLoader::Get<LevelOrderRs>();
    const auto& stars = RemoteConfigLoader::Get<ProgressionStarsConfig>();
    for (int level : {0, 1, 7, 100, 100000}) {
        (void)stars.GetLevelsSectionBounds(level);
        (void)stars.GetUnlockStarsForSection(level);
    }
    RemoteConfigLoader::Reset();
    return 0;
}
