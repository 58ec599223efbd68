// Entry points of the publisher bridge glue used by a level: level start and end tracking. The bridge
// glue fills them in (its analytics events and in-level advertisement loop); in this build both calls do
// nothing.
#pragma once

namespace lf {

class ZUManager {
public:
    static void TrackGameStart(int /*level*/) {}                  // does nothing in this build
    static void TrackGameEnd(bool /*success*/, int /*level*/) {}  // does nothing in this build
};

}  // namespace lf
