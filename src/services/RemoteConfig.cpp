// RemoteConfigLoader and the index of every tuning record: which records the loader fetches at start-up,
// in which order, and which ones are fetched on first use. A new record gets its header under
// services/tuning/ and a line below.
#include "services/RemoteConfig.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Tamber.h"

namespace lf {

namespace {
bool g_initialized = false;

std::vector<std::function<void()>>& Resetters() {
    static std::vector<std::function<void()>> r;
    return r;
}
// Records fetched on first use (not in the loader's own list), fetched again by every load.
std::vector<std::function<void()>>& Refetchers() {
    static std::vector<std::function<void()>> r;
    return r;
}
// Records replaced by a reload stay alive here, so references handed out earlier keep reading the values
// they were given (reloads are rare: a late SDK notification).
std::vector<std::shared_ptr<const void>>& Retired() {
    static std::vector<std::shared_ptr<const void>> r;
    return r;
}

// Every record name the index knows, with the lookup of the member names its type does not declare.
using UnknownMembersFn = std::vector<std::string> (*)(const Json&);
std::map<std::string, UnknownMembersFn, std::less<>>& KnownRecords() {
    static std::map<std::string, UnknownMembersFn, std::less<>> r;
    return r;
}
template <class T>
std::vector<std::string> UnknownMembersOf(const Json& record) {
    return JsonUnknownMembers<T>(record);
}

// A tuning record or field the game does not know is ignored, so a typo in a name quietly switches a
// feature back to its default. Each source is checked on its own, so the warning names the file that has
// the typo (the merged tuning only knows which file touched a record last).
void WarnAboutUnknownTuningNames() {
    const auto& known = KnownRecords();
    for (const TuningSource& source : Tamber::TuningSources()) {
        for (const JsonMember& record : source.document.Members()) {
            auto it = known.find(record.key);
            if (it == known.end()) {
                Log::Warningf("Tuning: {}: unknown record \"{}\"; it is ignored", source.label, record.key);
                continue;
            }
            for (const std::string& field : it->second(record.value))
                Log::Warningf("Tuning: {}: record \"{}\" has no field \"{}\"; it is ignored", source.label,
                              record.key, field);
        }
    }
}
}  // namespace

template <class T>
void RemoteConfigLoader::Fetch() {
    Store(std::make_shared<const T>(Tamber::GetItemOrDefault<T>()));
}

template <class T>
void RemoteConfigLoader::Index() {
    Slot<T>::fetch = &RemoteConfigLoader::Fetch<T>;
    KnownRecords().insert_or_assign(TuningRecordName<T>::value, &UnknownMembersOf<T>);
}

// Every record the game knows, so any of them can be read on first use.
void RemoteConfigLoader::IndexAll() {
    Index<RemoteConfigSettings>();
    Index<MultiplayerSettings>();
    Index<EndGameMultiplierRVConfig>();
    Index<FSDuringGameplayConfig>();
    Index<FastForwardConfig>();
    Index<PowerUpsConfig>();
    Index<GoldenTowerConfig>();
    Index<LevelOrderConfig>();
    Index<MultiplyArmyConfig>();
    Index<IncrementalConfig>();
    Index<FinishConditionFasterConfig>();
    Index<SkipLevelConfig>();
    Index<WinStreakConfig>();
    Index<EnvironmentHazardConfig>();
    Index<ProgressionStarsConfig>();
    Index<AirshipConfig>();
    Index<BuildingSkinsConfig>();
    Index<NewShopConfig>();
    Index<LightSkinShopConfig>();
    Index<FlightModeConfig>();
    Index<QualityTunerConfig>();
    Index<RNGWheelRemoteConfig>();
    Index<RNGRewardsRemoteConfig>();
    Index<RNGMinigamesRemoteConfig>();
    Index<WinRewardDatas>();
    Index<SkinPricesDatas>();
    Index<PowerUpShopDatas>();
    Index<LevelOrderRs>();
}

bool RemoteConfigLoader::IsInitialized() {
    return g_initialized;
}

void RemoteConfigLoader::Retire(std::shared_ptr<const void> old) {
    Retired().push_back(std::move(old));
}

void RemoteConfigLoader::RegisterReset(std::function<void()> reset) {
    Resetters().push_back(std::move(reset));
}

void RemoteConfigLoader::RegisterRefetch(std::function<void()> refetch) {
    Refetchers().push_back(std::move(refetch));
}

void RemoteConfigLoader::InitializeABTest() {
    IndexAll();
    // The records of the loader's own list, in its order; the others are fetched on first use.
    Fetch<RemoteConfigSettings>();
    Fetch<MultiplayerSettings>();
    if (s_active) s_active->LoadFromThisLoader();
    Fetch<EndGameMultiplierRVConfig>();
    Fetch<FSDuringGameplayConfig>();
    Fetch<FastForwardConfig>();
    Fetch<PowerUpsConfig>();
    Fetch<GoldenTowerConfig>();
    Fetch<LevelOrderConfig>();
    Fetch<MultiplyArmyConfig>();
    Fetch<IncrementalConfig>();
    Fetch<FinishConditionFasterConfig>();
    Fetch<SkipLevelConfig>();
    Fetch<WinStreakConfig>();
    Fetch<EnvironmentHazardConfig>();
    Fetch<ProgressionStarsConfig>();
    Fetch<AirshipConfig>();
    Fetch<BuildingSkinsConfig>();
    Fetch<LightSkinShopConfig>();
    Fetch<NewShopConfig>();
    for (auto& refetch : Refetchers()) refetch();
    WarnAboutUnknownTuningNames();
    g_initialized = true;
    OnInitFinishedEvent.Invoke();
}

// The development holder replaces the remote switches, but StoryMode always follows the remote value:
// the home scene layout must match what the build was tested with.
void RemoteConfigLoader::LoadFromThisLoader() {
    if (!useDebug || !_scriptableRemoteConfigSettings) return;
    RemoteConfigSettings settings = _scriptableRemoteConfigSettings->RemoteConfigSettings;
    settings.StoryMode = Get<RemoteConfigSettings>().StoryMode;
    Set(settings);
}

void RemoteConfigLoader::Reset() {
    for (auto& r : Resetters()) r();
    Resetters().clear();
    Refetchers().clear();
    Retired().clear();
    g_initialized = false;
    OnInitFinishedEvent.Clear();
}

Routine RemoteConfigLoader::EmergencyDelay() {
    co_await WaitRealtime(0);
    co_await NextFrame();
    InitializeABTest();
}

void RemoteConfigLoader::Awake() {
    s_active = this;
    GameObject::DontDestroyOnLoad(&gameObject());
    _sdkListener = Tamber::OnInitFinished().Add([this] { OnTamberInitFinished(); });
    _emergencyDelay = StartRoutine(EmergencyDelay());
}

void RemoteConfigLoader::OnTamberInitFinished() {
    StopRoutine(_emergencyDelay);
    InitializeABTest();
}

void RemoteConfigLoader::OnDestroy() {
    Tamber::OnInitFinished().Remove(_sdkListener);
    if (s_active == this) s_active = nullptr;
}

std::pair<int, int> ProgressionStarsConfig::GetLevelsSectionBounds(int currentLevel) const {
    const int f = firstLockLevel;
    const int n = std::max(1, nbLevelsBetweenLock);  // a zero section length would divide by zero
    if (currentLevel < f) return {0, f};
    const int x = f + n * ((currentLevel - f) / n);
    return {x, x + n};
}

int ProgressionStarsConfig::GetUnlockStarsForSection(int sectionlevel) const {
    if (amountOfStarsToUnlockSection.empty()) return 0;
    const int n = std::max(1, nbLevelsBetweenLock);
    int index = sectionlevel > firstLockLevel ? (sectionlevel - firstLockLevel) / n : 0;
    index = std::min<int>(index, static_cast<int>(amountOfStarsToUnlockSection.size()) - 1);
    return amountOfStarsToUnlockSection[static_cast<size_t>(index)];
}

void CameraDepthDeactivator::Awake() {
    depthTextureDisabled = RemoteConfigLoader::Get<RemoteConfigSettings>().deactivateDepthInGamePlay;
}

}  // namespace lf
