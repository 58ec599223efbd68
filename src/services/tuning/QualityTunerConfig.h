// Tuning record QualityTunerConfig: its defaults and fields (read through RemoteConfigLoader::Get, services/Tuning.h).
// The rendering quality tuner.
#pragma once

namespace lf {

// Plain values with in-class defaults, so a fresh record is complete before a visitor touches it,
// and a field the visitor leaves alone keeps its default. The default FPS thresholds leave a band
// from 25 to 55 between them, and the two ratios are written as fractions, not percentages.
struct QualityTunerConfig {
    static constexpr const char* kRecordName = "QualityTunerConfig";
    bool enabled = false;
    float framerateCheckWindowSeconds = 5;
    float delayAfterInit = 10;
    float minDelayBetweenSwitches = 10;
    float upperFPSThreshold = 55;
    float lowerFPSThreshold = 25;
    float maxFrameRatioUnderLowerThreshold = 0.2f;
    float maxFrameRatioOverUpperThreshold = 0.8f;
    int maxQualityLevel = 2;
    int minQualityLevel = 0;

    // Fields go out as modifiable references, so a visitor can fill the record as well as read it.
    template <class V>
    void Visit(V& v) {
        v("enabled", enabled);
        v("framerateCheckWindowSeconds", framerateCheckWindowSeconds);
        v("delayAfterInit", delayAfterInit);
        v("minDelayBetweenSwitches", minDelayBetweenSwitches);
        v("upperFPSThreshold", upperFPSThreshold);
        v("lowerFPSThreshold", lowerFPSThreshold);
        v("maxFrameRatioUnderLowerThreshold", maxFrameRatioUnderLowerThreshold);
        v("maxFrameRatioOverUpperThreshold", maxFrameRatioOverUpperThreshold);
        v("maxQualityLevel", maxQualityLevel);
        v("minQualityLevel", minQualityLevel);
    }
};

}  // namespace lf
