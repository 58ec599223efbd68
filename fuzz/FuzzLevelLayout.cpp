// Fuzz target: the level file reader (LevelLayout::Parse with its checks, warnings and description).
// Beyond not crashing, a document that reads must write back to one that reads to the same layout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "levels/LevelLayout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lf::fuzz::QuietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto layout = lf::LevelLayout::Parse(text, "fuzz.json", &error);
    if (!layout) {
        lf::fuzz::Check(!error.empty(), "a refused level gives no reason");
        return 0;
    }
    (void)layout->Warnings();
    (void)layout->PlayableProblem();
    const lf::LevelDescription d = layout->Describe();
    lf::fuzz::Check(d.playerCount == static_cast<int>(d.teamInvolved.size()), "playerCount differs from the teams");

    const lf::Json written = lf::JsonWriteRecord(*layout);
    std::string again;
    auto reread = lf::LevelLayout::Parse(written.Dump(), "fuzz.json", &again, false);
    lf::fuzz::Check(reread.has_value(), "a written level does not read back");
    lf::fuzz::Check(lf::JsonWriteRecord(*reread) == written, "a written level reads back differently");
    return 0;
}
