// The writer always writes valid UTF-8: the reader keeps the bytes of a string as they are, so a string
// read from a damaged file (or an import) could otherwise be written out as JSON no other reader takes.
// Found by fuzzing the prefs import (an exported key name with a 0xFF byte).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/Json.h"

namespace lf {
namespace {

const std::string kRepl = "\xEF\xBF\xBD";

TEST(JsonUtf8Write, InvalidBytesAreWrittenAsTheReplacementCharacter) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;  // the string's text between the quotes
    };
    const std::vector<Case> cases = {
        {"ascii and valid multi-byte text", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"byte 0xFF", "a\xFF" "b", "a" + kRepl + "b"},
        {"stray continuation byte", "\x80x", kRepl + "x"},
        {"truncated at the end", "ok\xC3", "ok" + kRepl},
        {"truncated before ascii", "\xE6\x97" "a", kRepl + kRepl + "a"},
        {"overlong slash", "\xC0\xAF", kRepl + kRepl},
        {"overlong three bytes", "\xE0\x80\x80", kRepl + kRepl + kRepl},
        {"surrogate", "\xED\xA0\x80", kRepl + kRepl + kRepl},
        {"past U+10FFFF", "\xF4\x90\x80\x80", kRepl + kRepl + kRepl + kRepl},
        {"lead byte 0xF5", "\xF5\x80", kRepl + kRepl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json doc = Json::Object();
        doc.Set(c.in, Json(c.in));  // as a key and as a value
        const std::string text = doc.Dump();
        EXPECT_EQ(text, "{\"" + c.out + "\":\"" + c.out + "\"}");
        EXPECT_TRUE(nlohmann::json::accept(text)) << "another reader takes what we write";
        auto back = Json::Parse(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Dump(), text) << "written text reads and writes back the same";
    }
}

TEST(JsonUtf8Write, TheReaderKeepsTheBytesForCheckersToName) {
    auto doc = Json::Parse("{\"k\": \"a\xFF\"}");
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["k"].AsString(), "a\xFF");
}

}  // namespace
}  // namespace lf
