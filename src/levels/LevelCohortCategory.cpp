// The cohort file and the rule choosing a catalogue from the tuning switches.
#include "levels/LevelCohortCategory.h"

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "services/Tuning.h"
#include "services/tuning/RemoteConfigSettings.h"
#include "services/tuning/MultiplayerSettings.h"
#include "services/tuning/LevelOrderConfig.h"

namespace lf {

// ---- cohorts ----------------------------------------------------------------------------------------------

std::vector<std::pair<const char*, std::shared_ptr<LevelJsonCategory>*>> LevelCohortCategory::Fields() {
    // Pairs each JSON key with the address of the member it fills, so that LoadFile can read the
    // members in one loop and fill the gaps in another. A new catalogue member needs a row here,
    // or the file cannot set it. The pointers lead into this object, so the list must not outlive
    // it.
    return {
        {"controlLevelCategory", &controlLevelCategory},
        {"newProgressionLevelCategory", &newProgressionLevelCategory},
        {"newProgression2LevelCategory", &newProgression2LevelCategory},
        {"newLevels100", &newLevels100},
        {"smallOnBoardingCategory", &smallOnBoardingCategory},
        {"longOnBoardingCategory", &longOnBoardingCategory},
        {"multiplayerMorePlayerCategory", &multiplayerMorePlayerCategory},
        {"smallOnBoardingAndNewProgressionLevelCategory", &smallOnBoardingAndNewProgressionLevelCategory},
        {"smallOnBoardingAndNewProgression2LevelCategory", &smallOnBoardingAndNewProgression2LevelCategory},
        {"longOnBoardingAndNewProgressionLevelCategory", &longOnBoardingAndNewProgressionLevelCategory},
        {"longOnBoardingAndNewProgression2LevelCategory", &longOnBoardingAndNewProgression2LevelCategory},
        {"new100LevelsCategory", &new100LevelsCategory},
    };
}

std::shared_ptr<LevelCohortCategory> LevelCohortCategory::LoadFile(std::string_view relPath) {
    JsonError err;
    auto json = Resources::LoadJson(relPath, &err);
    // Two failures share this exit: a file that could not be read or parsed, described by err, and
    // valid JSON whose top level is not an object, for which the message is written here.
    if (!json || !json->IsObject()) {
        Log::Errorf("Level cohort file cannot be read: {}",
                    json ? std::string(relPath) + " is not a JSON object" : err.ToString());
        return nullptr;
    }
    std::string folder(relPath);
    // Catalogue names are relative to the cohort file's folder. The slash is kept, so "a/b/c.json"
    // gives "a/b/"; a path without a slash gives an empty folder.
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);

    auto cohort = std::make_shared<LevelCohortCategory>();
    // Several groups often share one catalogue file: load each file once.
    std::vector<std::pair<std::string, std::shared_ptr<LevelJsonCategory>>> loaded;
    for (auto& [fieldName, fieldPtr] : cohort->Fields()) {
        auto& field = *fieldPtr;
        const Json* member = json->Find(fieldName);
        // A missing key is no error at this point: the field stays null and the last loop decides
        // what serves it.
        if (!member) continue;
        if (!member->IsString()) {
            Log::Warningf("Level cohort file {}: {} must name a catalogue file", relPath, fieldName);
            continue;
        }
        const std::string file = folder + member->AsString();
        // Fields that name the same file share one catalogue object through the shared pointer.
        for (auto& [name, cat] : loaded)
            if (name == file) field = cat;
        if (!field) {
            field = LevelJsonCategory::LoadFile(file);
            loaded.emplace_back(file, field);
        }
    }
    // The control catalogue stands in for the others, both below and in Choose, so a cohort
    // without it is refused as a whole.
    if (!cohort->controlLevelCategory) {
        Log::Errorf("Level cohort file {}: the control catalogue is missing", relPath);
        return nullptr;
    }
    // Must follow the control check: only then does this loop leave every field non-null.
    for (auto& [fieldName, fieldPtr] : cohort->Fields()) {
        if (*fieldPtr) continue;
        Log::Warningf("Level cohort file {}: {} has no catalogue, the control catalogue serves it", relPath,
                      fieldName);
        *fieldPtr = cohort->controlLevelCategory;
    }
    return cohort;
}

const LevelCohortCategory* LevelCohortCategory::Shipped() {
    // Loaded at the first call and kept. A failed load is kept as well, so later calls return null
    // without trying again, and callers have to expect that.
    static std::shared_ptr<LevelCohortCategory> shipped = LoadFile();
    return shipped.get();
}

const LevelJsonCategory* LevelCohortCategory::Choose(bool enableMegaMultiplayer, bool newProgressionLevels,
                                                     bool newProgressionLevels2, bool newLevels100Switch,
                                                     bool onboardingSmall, bool onboardingButtonPopup,
                                                     bool levelOrderEnabled, bool use100Levels) const {
    // The switches are ranked and the first one that is on decides. Mega multiplayer beats
    // everything else, and newLevels100Switch hides the onboarding switches, which combine only
    // with the two progression sets. With newProgressionLevels2 and onboardingButtonPopup on, the
    // pick is longOnBoardingAndNewProgression2LevelCategory; with onboardingSmall on as well, the
    // small variant wins.
    const std::shared_ptr<LevelJsonCategory>* pick = &controlLevelCategory;
    if (enableMegaMultiplayer)
        pick = &multiplayerMorePlayerCategory;
    else if (newProgressionLevels)
        pick = onboardingSmall         ? &smallOnBoardingAndNewProgressionLevelCategory
               : onboardingButtonPopup ? &longOnBoardingAndNewProgressionLevelCategory
                                       : &newProgressionLevelCategory;
    else if (newProgressionLevels2)
        pick = onboardingSmall         ? &smallOnBoardingAndNewProgression2LevelCategory
               : onboardingButtonPopup ? &longOnBoardingAndNewProgression2LevelCategory
                                       : &newProgression2LevelCategory;
    else if (newLevels100Switch)
        pick = &newLevels100;
    else if (onboardingSmall)
        pick = &smallOnBoardingCategory;
    else if (onboardingButtonPopup)
        pick = &longOnBoardingCategory;
    else if (levelOrderEnabled && use100Levels)
        pick = &new100LevelsCategory;
    // LoadFile leaves no field empty, so the fallback matters for a cohort filled in another way.
    // The result is a plain pointer that the cohort's shared pointers keep alive, so it must not
    // be used after the cohort is gone.
    return *pick ? pick->get() : controlLevelCategory.get();
}

const LevelJsonCategory* LevelCohortCategory::GetCurrentLevelJsonCategory() const {
    // The tuning is fetched on each call and the choice is not stored, so two calls can differ if
    // the tuning changes between them.
    const auto& s = RemoteConfigLoader::Get<RemoteConfigSettings>();
    const auto& order = RemoteConfigLoader::Get<LevelOrderConfig>();
    // Eight bools in a row: the compiler accepts them in any order, so a change to Choose's
    // parameters has to be matched here by hand.
    return Choose(RemoteConfigLoader::Get<MultiplayerSettings>().enableMegaMultiplayer,
                  s.newProgressionLevels, s.newProgressionLevels2, s.newLevels100, s.OnboardingSmall,
                  s.OnboardingButtonPopup, order.IsEnabled, order.Use100Levels);
}

}  // namespace lf
