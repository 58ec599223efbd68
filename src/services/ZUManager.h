// Entry points of the publisher bridge glue used by a level: level start and end tracking, and whether
// the bridge has an advertisement ready for a placement. The bridge glue fills them in (its analytics
// events and in-level advertisement loop); in this build the tracking does nothing and a placement is
// ready exactly when the advertising facade has a rewarded video.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/Tamber.h"

namespace lf {

class ZUManager {
public:
    static void TrackGameStart(int /*level*/) {}                  // does nothing in this build
    static void TrackGameEnd(bool /*success*/, int /*level*/) {}  // does nothing in this build
    // A video of this placement can be shown now (the bridge's placement switches are not built: every
    // placement is open).
    static bool IsADReady(std::string_view /*placement*/, bool /*rewarded*/ = true) {
        return Tamber::IsRewardedVideoAvailable();
    }
    // A short floating notice ("Not enough coins!"), with an atlas picture when img is not empty; the
    // screen set shows it (it sets the sink when it is made). Nothing happens without one.
    static void ShowFloatText(std::string_view text, std::string_view img = {}) {
        if (FloatTextSink()) FloatTextSink()(std::string(text), std::string(img));
    }
    static std::function<void(const std::string&, const std::string&)>& FloatTextSink() {
        static std::function<void(const std::string&, const std::string&)> sink;
        return sink;
    }
};

}  // namespace lf
