// Tuning record RemoteConfigSettings: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// General feature switches.
#pragma once

namespace lf {

// Starts with every switch off, so a feature here turns on only when something writes its field.
// Visit offers each field by reference under a text key, and a key the visitor does not act on
// leaves the default in place.
struct RemoteConfigSettings {
    static constexpr const char* kRecordName = "RemoteConfigSettings";
    bool coinsOnLevels = false;
    bool crownCollection = false;
    bool mapProgression = false;
    bool OnboardingButtonPopup = false;
    bool OnboardingSmall = false;
    bool prolongedWin = false;
    bool newProgressionLevels = false;
    bool newProgressionLevels2 = false;
    bool newLevels100 = false;
    bool puShopFeedback = false;
    bool fakeMultiplayer = false;
    bool StoryMode = false;
    bool dailyChallenge = false;
    // Holds 3 even while dailyChallenge is off; the record itself does not tie the two together.
    int dailyChallengeHearts = 3;
    bool dailyChallengeAllowFreezeRv = false;
    bool deactivateDepthInGamePlay = false;

    // Keys are separate literals that match the member names letter for letter, capitals in
    // StoryMode and the Onboarding pair included. Renaming a member alone leaves its key
    // unchanged.
    template <class V>
    void Visit(V& v) {
        v("coinsOnLevels", coinsOnLevels);
        v("crownCollection", crownCollection);
        v("mapProgression", mapProgression);
        v("OnboardingButtonPopup", OnboardingButtonPopup);
        v("OnboardingSmall", OnboardingSmall);
        v("prolongedWin", prolongedWin);
        v("newProgressionLevels", newProgressionLevels);
        v("newProgressionLevels2", newProgressionLevels2);
        v("newLevels100", newLevels100);
        v("puShopFeedback", puShopFeedback);
        v("fakeMultiplayer", fakeMultiplayer);
        v("StoryMode", StoryMode);
        v("dailyChallenge", dailyChallenge);
        v("dailyChallengeHearts", dailyChallengeHearts);
        v("dailyChallengeAllowFreezeRv", dailyChallengeAllowFreezeRv);
        v("deactivateDepthInGamePlay", deactivateDepthInGamePlay);
    }
};

}  // namespace lf
