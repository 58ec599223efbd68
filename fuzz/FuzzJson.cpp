// Fuzz target: the JSON reader and writer. A document that parses must write (compact and indented)
// to text that parses to the same document, and reading it into records must never fail hard.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "platform/Json.h"

namespace {

// Everything holds this both as a single field and as vector elements, so the mapping has to go
// through a nested record's own Visit.
struct Inner {
    int Count = 0;
    float Ratio = 0;
    std::string Name;
    template <class V>
    void Visit(V& v) {
        v("Count", Count);
        v("Ratio", Ratio);
        v("Name", Name);
    }
};

// A record with every kind of field the mapping supports.
struct Everything {
    bool Flag = false;
    int32_t Small = 0;
    uint8_t Byte = 0;
    int64_t Big = 0;
    uint64_t Unsigned = 0;
    float F = 0;
    double D = 0;
    std::string S;
    lf::Vector3 V;
    lf::Color C;
    std::vector<int> Ints;
    std::vector<std::string> Strings;
    Inner One;
    std::vector<Inner> Many;
    std::vector<std::vector<float>> Grid;
    lf::Json Any;
    template <class V>
    void Visit(V& v) {
        v("Flag", Flag);
        v("Small", Small);
        v("Byte", Byte);
        v("Big", Big);
        v("Unsigned", Unsigned);
        v("F", F);
        v("D", D);
        v("S", S);
        // The template parameter V hides the field of the same name here, so the field is reached
        // through this.
        v("V", this->V);
        v("C", C);
        v("Ints", Ints);
        v("Strings", Strings);
        v("One", One);
        v("Many", Many);
        v("Grid", Grid);
        v("Any", Any);
    }
};

// An independent UTF-8 check (decode and re-range every sequence).
bool Utf8Valid(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0x80 matches no case and gives 0, refused below.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + static_cast<size_t>(n) > s.size()) return false;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
        for (int k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // The smallest code point allowed for each length, indexed by n, so overlong forms fail:
        // 0xC0 0x80 decodes to 0, below 0x80. Surrogates fail as well.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<size_t>(n);
    }
    return true;
}

// Walks the whole tree, member keys included, since one bad string anywhere is enough to make the
// written text differ.
bool AllStringsValid(const lf::Json& j) {
    if (const std::string* s = j.GetString()) return Utf8Valid(*s);
    for (const lf::Json& item : j.Items())
        if (!AllStringsValid(item)) return false;
    for (const lf::JsonMember& m : j.Members())
        if (!Utf8Valid(m.key) || !AllStringsValid(m.value)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lf::fuzz::QuietLogs();
    return 0;
}

// Makes two round trips: the document to text and back, then a record filled from it to a document
// and back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    lf::JsonError err;
    auto doc = lf::Json::Parse(text, "fuzz.json", &err);
    if (!doc) {
        lf::fuzz::Check(!err.message.empty(), "a refused document gives no reason");
        (void)err.ToString();
        return 0;
    }
    const bool validText = AllStringsValid(*doc);
    for (int indent : {-1, 2}) {
        const std::string out = doc->Dump(indent);
        // A second, unrelated parser catches a mistake that Parse and Dump might share. It refuses
        // invalid UTF-8 too, so this also checks the replacement characters.
        lf::fuzz::Check(nlohmann::json::accept(out), "a written document is not JSON to another reader");
        auto back = lf::Json::Parse(out, "dump");
        lf::fuzz::Check(back.has_value(), "a written document does not parse");
        // Text with invalid UTF-8 is written with replacement characters; valid text comes back as it was.
        if (validText) lf::fuzz::Check(*back == *doc, "a written document parses differently");
        // Holds for invalid text too: the first write has already replaced the bad bytes, leaving
        // the second nothing to change.
        lf::fuzz::Check(back->Dump(indent) == out, "writing what was written changes it");
    }
    Everything e;
    // The result is ignored because an arbitrary document rarely fits the record; only the read of
    // our own output below must succeed.
    lf::JsonReadRecord(*doc, e, "fuzz.json");
    (void)lf::JsonUnknownMembers<Everything>(*doc);
    const lf::Json written = lf::JsonWriteRecord(e);
    Everything again;
    lf::fuzz::Check(lf::JsonReadRecord(written, again, "written"), "a written record reads with warnings");
    // Everything has no equality operator, so the two records are compared by what they write.
    lf::fuzz::Check(lf::JsonWriteRecord(again) == written, "a written record reads back differently");
    return 0;
}
