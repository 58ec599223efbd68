// Entry point of the daily challenges used by a level: a won challenge level. The daily challenge
// feature fills it in; in this build CompleteChallenge does nothing.
#pragma once

#include "util/SingletonMB.h"

namespace lf {

class DailyChallengesManager : public SingletonMB<DailyChallengesManager> {
public:
    static constexpr const char* kTypeName = "DailyChallengesManager";

    void CompleteChallenge() {}  // does nothing in this build
};

}  // namespace lf
