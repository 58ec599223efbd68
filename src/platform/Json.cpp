// JSON parser and writer for the Json document model, and the non-template parts of the record mapping.
// The parser is our own (strict JSON, exact line and column in errors, integers kept apart from floats,
// member order kept); numbers go through std::from_chars / std::to_chars (platform/CharConv.h for
// floating point), which ignore the locale.
#include "platform/Json.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/CharConv.h"
#include "platform/Log.h"
#include "platform/Utf8.h"

namespace lf {

std::string JsonError::ToString() const {
    if (line <= 0) return fmt::format("{}: {}", file.empty() ? "<json>" : file, message);
    return fmt::format("{}:{}:{}: {}", file.empty() ? "<json>" : file, line, column, message);
}

// ---------------------------------------------------------------------------------------------------------
// Value
// ---------------------------------------------------------------------------------------------------------

namespace {

// Failed lookups return a reference to this one shared null, so a chain such as j["a"]["b"][0]
// needs no checks between steps. It is static so that the reference stays valid after the call.
const Json& NullValue() {
    static const Json null;
    return null;
}
const Json::Array_t& EmptyItems() {
    static const Json::Array_t empty;
    return empty;
}
const Json::Object_t& EmptyMembers() {
    static const Json::Object_t empty;
    return empty;
}

}  // namespace

Json::Json(float f) {
    // The double nearest to the float's shortest decimal form: 0.1f is kept as 0.1, which writes as "0.1"
    // and still converts back to exactly 0.1f.
    if (!std::isfinite(f)) {
        // NaN and infinity have no decimal form to go through; WriteFloat later writes them as
        // null.
        value_ = static_cast<double>(f);
        return;
    }
    char buf[32];
    auto res = FloatToChars(buf, buf + sizeof buf, f);
    // Plain widening turns 0.1f into 0.10000000149011612, and the writer would print all those
    // digits. Reading the short text "0.1" back as a double replaces that value.
    double d = static_cast<double>(f);
    FloatFromChars(buf, res.ptr, d);
    value_ = d;
}

Json Json::Object() {
    Json j;
    j.value_ = Object_t{};
    return j;
}

// Takes the list as it is, repeated names included. Set would search the list on each insert,
// which is why the parser collects its members first and hands them over here.
Json Json::FromMembers(Object_t members) {
    Json j;
    j.value_ = std::move(members);
    return j;
}

Json Json::Array() {
    Json j;
    j.value_ = Array_t{};
    return j;
}

const char* Json::TypeName(Type t) {
    switch (t) {
        case Type::Null:
            return "null";
        case Type::Bool:
            return "a boolean";
        case Type::Int:
            return "an integer";
        case Type::Float:
            return "a float";
        case Type::String:
            return "a string";
        case Type::Array:
            return "an array";
        case Type::Object:
            return "an object";
    }
    return "?";
}

// Counts items or members. Other types give 0, strings included, so this is not a text length.
size_t Json::size() const {
    if (auto* a = std::get_if<Array_t>(&value_)) return a->size();
    if (auto* o = std::get_if<Object_t>(&value_)) return o->size();
    return 0;
}

// A linear search in stored order, so the first of repeated names wins. A value that is not an
// object gives nullptr, the same as a missing name. Don't hold the pointer across Set or Remove,
// which change the container it points into.
const Json* Json::Find(std::string_view key) const {
    if (auto* o = std::get_if<Object_t>(&value_)) {
        for (const JsonMember& m : *o)
            if (m.key == key) return &m.value;
    }
    return nullptr;
}

Json* Json::Find(std::string_view key) {
    // The cast only takes off the const added on this same line; the object was reached as
    // non-const.
    return const_cast<Json*>(static_cast<const Json*>(this)->Find(key));
}

const Json& Json::operator[](std::string_view key) const {
    const Json* j = Find(key);
    return j ? *j : NullValue();
}

const Json& Json::operator[](size_t index) const {
    if (auto* a = std::get_if<Array_t>(&value_))
        if (index < a->size()) return (*a)[index];
    return NullValue();
}

const Json& Json::operator[](int index) const {
    return index < 0 ? NullValue() : (*this)[static_cast<size_t>(index)];
}

const Json::Array_t& Json::Items() const& {
    auto* a = std::get_if<Array_t>(&value_);
    return a ? *a : EmptyItems();
}

const Json::Object_t& Json::Members() const& {
    auto* o = std::get_if<Object_t>(&value_);
    return o ? *o : EmptyMembers();
}

// Chosen for a temporary Json: the container is moved out and returned by value, because a
// reference into the temporary would dangle once the statement ends.
Json::Array_t Json::Items() && {
    auto* a = std::get_if<Array_t>(&value_);
    return a ? std::move(*a) : Array_t{};
}

Json::Object_t Json::Members() && {
    auto* o = std::get_if<Object_t>(&value_);
    return o ? std::move(*o) : Object_t{};
}

// Does not round: 3 and 3.0 both give 3, while 3.5, a string or a float outside int64's range
// gives def.
int64_t Json::AsInt(int64_t def) const {
    std::optional<int64_t> v = json_detail::IntegralValue(*this);
    return v ? *v : def;
}

// Integers are widened. Beyond 2^53 a double cannot hold them all, so 9007199254740993 comes back
// as 9007199254740992.
double Json::AsFloat(double def) const {
    if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&value_)) return *d;
    return def;
}

// Nothing is converted: the number 1 and the string "true" both give def.
bool Json::AsBool(bool def) const {
    auto* b = std::get_if<bool>(&value_);
    return b ? *b : def;
}

std::string Json::AsString(std::string_view def) const {
    auto* s = std::get_if<std::string>(&value_);
    return s ? *s : std::string(def);
}

// A null value becomes an object first, so a default-constructed Json can be filled directly. An
// existing name is overwritten in place and keeps its position; a new one goes to the end. On
// other types the call logs and changes nothing. Returning *this lets calls be chained, as the
// Write functions at the end do.
Json& Json::Set(std::string_view key, Json value) {
    if (IsNull()) value_ = Object_t{};
    auto* o = std::get_if<Object_t>(&value_);
    if (!o) {
        Log::Errorf("Json::Set(\"{}\") on {} value: Set only works on an object (or null)", key,
                    TypeName(type()));
        return *this;
    }
    for (JsonMember& m : *o) {
        if (m.key == key) {
            m.value = std::move(value);
            return *this;
        }
    }
    o->push_back(JsonMember{std::string(key), std::move(value)});
    return *this;
}

Json& Json::Push(Json value) {
    // Null turns into an empty array here, where Set would turn it into an object: the first call
    // on a null value decides its type.
    if (IsNull()) value_ = Array_t{};
    auto* a = std::get_if<Array_t>(&value_);
    if (!a) {
        Log::Errorf("Json::Push on {} value: Push only works on an array (or null)", TypeName(type()));
        return *this;
    }
    a->push_back(std::move(value));
    return *this;
}

bool Json::Remove(std::string_view key) {
    auto* o = std::get_if<Object_t>(&value_);
    if (!o) return false;
    for (auto it = o->begin(); it != o->end(); ++it) {
        if (it->key == key) {
            // Removes the first match only. If a parsed document repeated the name, Find returns
            // the next one afterwards.
            o->erase(it);
            return true;
        }
    }
    return false;
}

// Compares the stored type as well as the value, so the integer 1 and the float 1.0 are not equal.
// This is why WriteFloat takes care to keep floats recognisable.
bool operator==(const Json& a, const Json& b) {
    return a.value_ == b.value_;
}

namespace json_detail {

// 2.0 gives 2 and 2.5 gives nothing. The bound is strict because 2^63 is exact as a double but one
// more than the largest int64, and casting it would be undefined.
std::optional<int64_t> IntegralValue(const Json& j) {
    if (const int64_t* i = j.GetInt()) return *i;
    if (const double* d = j.GetFloat()) {
        // Only exact integers inside int64's range (|d| < 2^63); anything else does not fit an integer.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9223372036854775808.0)
            return static_cast<int64_t>(*d);
    }
    return std::nullopt;
}

}  // namespace json_detail

// ---------------------------------------------------------------------------------------------------------
// Parser
// ---------------------------------------------------------------------------------------------------------

namespace {

// Deeper documents are refused rather than risking the stack on hostile input.
constexpr int kMaxDepth = 256;

// A recursive descent parser over text it does not copy, so the text must outlive it. ParseValue
// picks a method by the first byte, and on success that method leaves p_ just past what it read.
// On failure Fail records the place and false is passed straight up, so the first error is the one
// reported. p_ is not rewound, so one Parser reads one document.
class Parser {
public:
    // lineStart_ can be set from begin_ because begin_ is declared, and so initialised, before it.
    explicit Parser(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), lineStart_(begin_) {}

    bool ParseDocument(Json& out) {
        // A UTF-8 byte order mark is skipped, and the line start moves with it so that the first
        // real character is still column 1.
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) {
            p_ += 3;
            lineStart_ = p_;
        }
        SkipWhitespace();
        if (p_ == end_) return Fail(p_, "empty document");
        if (!ParseValue(out, 0)) return false;
        SkipWhitespace();
        // A document is exactly one value: "{} x" parses the object and then fails here at the x.
        if (p_ != end_) return Fail(p_, "unexpected characters after the document");
        return true;
    }

    // Meaningful only after ParseDocument has returned false. line_ is the line where parsing
    // stopped, which is also the line of errPos_, since no newline is consumed between the two.
    JsonError Error(std::string_view file) const {
        JsonError e;
        e.file = std::string(file);
        e.line = line_;
        // Columns count characters, not bytes: skip UTF-8 continuation bytes.
        int column = 1;
        // In {"é": x} the x is the eighth byte, because é takes two, but it is reported as column
        // 7.
        for (const char* c = lineStart_; c < errPos_; ++c)
            if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) ++column;
        e.column = column;
        e.message = errMsg_;
        return e;
    }

private:
    // Returns false so that a caller can record the error and leave in one statement.
    bool Fail(const char* pos, std::string message) {
        errPos_ = pos;
        errMsg_ = std::move(message);
        return false;
    }

    // Newlines only ever appear here (a raw newline inside a string is an error), so line counting
    // needs no other place.
    void SkipWhitespace() {
        while (p_ < end_) {
            const char c = *p_;
            // '\r' is plain whitespace, so a "\r\n" ending counts as one line, at its '\n'.
            if (c == ' ' || c == '\t' || c == '\r') {
                ++p_;
            } else if (c == '\n') {
                ++p_;
                ++line_;
                lineStart_ = p_;
            } else {
                break;
            }
        }
    }

    static std::string Describe(char c) {
        const auto u = static_cast<unsigned char>(c);
        // Printable characters are quoted. A space, control characters and bytes from 0x7F up are
        // shown in hex, since they would be unreadable or, as part of a UTF-8 sequence, broken in
        // a message.
        if (u >= 0x21 && u < 0x7F) return fmt::format("'{}'", c);
        return fmt::format("byte 0x{:02X}", u);
    }

    // depth is the number of containers around this value, 0 at the top. Only '{' and '[' add one,
    // so 256 nested arrays are accepted and the 257th is refused. p_ must be past any whitespace
    // on entry.
    bool ParseValue(Json& out, int depth) {
        if (p_ == end_) return Fail(p_, "unexpected end of input, expected a value");
        switch (*p_) {
            case '{':
                return ParseObject(out, depth + 1);
            case '[':
                return ParseArray(out, depth + 1);
            case '"': {
                std::string s;
                if (!ParseString(s)) return false;
                out = Json(std::move(s));
                return true;
            }
            case 't':
                return ParseLiteral("true", Json(true), out);
            case 'f':
                return ParseLiteral("false", Json(false), out);
            case 'n':
                return ParseLiteral("null", Json(), out);
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return ParseNumber(out);
                return Fail(p_, "unexpected " + Describe(*p_) + ", expected a value");
        }
    }

    // The length is tested first so that the comparison stays inside the text. Only the word
    // itself is matched: "truex" passes here and fails in the caller, which finds an x where it
    // expects a comma, a bracket or the end.
    bool ParseLiteral(std::string_view word, Json value, Json& out) {
        if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return Fail(p_, "invalid literal (expected true, false or null)");
        p_ += word.size();
        out = std::move(value);
        return true;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // Walks the JSON grammar first, because from_chars is looser and would accept forms such as
    // "01". The conversion then gets exactly the range from start to p_ and must use all of it.
    bool ParseNumber(Json& out) {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (p_ == end_ || !IsDigit(*p_)) return Fail(p_, "invalid number: expected a digit");
        if (*p_ == '0') {
            ++p_;
            // A leading zero has to stand alone: 0 and 0.5 are fine, 012 is an error at the 1.
            if (p_ < end_ && IsDigit(*p_)) return Fail(p_, "invalid number: leading zero");
        } else {
            while (p_ < end_ && IsDigit(*p_)) ++p_;
        }
        bool isFloat = false;
        if (p_ < end_ && *p_ == '.') {
            isFloat = true;
            ++p_;
            if (p_ == end_ || !IsDigit(*p_)) return Fail(p_, "invalid number: expected a digit after '.'");
            while (p_ < end_ && IsDigit(*p_)) ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            isFloat = true;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !IsDigit(*p_))
                return Fail(p_, "invalid number: expected a digit in the exponent");
            while (p_ < end_ && IsDigit(*p_)) ++p_;
        }
        if (!isFloat) {
            int64_t v = 0;
            // 9223372036854775807 still fits and stays an integer. 9223372036854775808 does not,
            // so it falls through to the float conversion below.
            auto r = std::from_chars(start, p_, v);
            if (r.ec == std::errc() && r.ptr == p_) {
                out = Json(v);
                return true;
            }
            // An integer beyond int64 is kept as a float, like other JSON readers do.
        }
        double d = 0;
        auto r = FloatFromChars(start, p_, d);
        // A number too big for a double, such as 1e999, is refused rather than stored as infinity.
        if (r.ec == std::errc::result_out_of_range) return Fail(start, "number out of range");
        if (r.ec != std::errc() || r.ptr != p_) return Fail(start, "invalid number");
        out = Json(d);
        return true;
    }

    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads the 4 hex digits after "\u" (p_ is on the first digit).
    bool ReadHex4(uint32_t& cp) {
        // Checked once for all four digits, so the loop can index p_[i] without testing the end
        // again.
        if (end_ - p_ < 4) return Fail(p_, "invalid \\u escape: expected 4 hex digits");
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = HexValue(p_[i]);
            if (h < 0) return Fail(p_ + i, "invalid \\u escape: expected 4 hex digits");
            // Each digit shifts the earlier ones up by four bits: "00e9" goes 0, 0, 14, then 14 *
            // 16 + 9 = 233, which is U+00E9.
            cp = cp * 16 + static_cast<uint32_t>(h);
        }
        p_ += 4;
        return true;
    }

    // U+00E9 takes the two-byte branch: 0xC0 | 3 is 0xC3 and 0x80 | 0x29 is 0xA9. The caller has
    // already refused lone surrogates, and a joined pair reaches at most 0x10FFFF, so four bytes
    // are enough.
    static void AppendUtf8(std::string& s, uint32_t cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool ParseString(std::string& out) {
        ++p_;  // opening quote
        while (true) {
            // Plain text is copied a run at a time up to the next quote, backslash or control
            // character. Bytes from 0x80 up pass through unchecked; the unsigned cast keeps them
            // from comparing as negative, below 0x20.
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
            out.append(run, p_);
            if (p_ == end_) return Fail(p_, "unexpected end of input inside a string");
            const char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c != '\\') return Fail(p_, "control character inside a string (write it as an escape)");
            // Kept so that an error about the escape points at its backslash; by then p_ has moved
            // on.
            const char* escape = p_;
            ++p_;
            if (p_ == end_) return Fail(p_, "unexpected end of input inside a string");
            switch (*p_++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!ReadHex4(cp)) return false;
                    if (cp >= 0xDC00 && cp <= 0xDFFF)
                        return Fail(escape, "invalid \\u escape: low surrogate without a high one");
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                            return Fail(escape, "invalid \\u escape: high surrogate without a low one");
                        p_ += 2;
                        uint32_t low = 0;
                        if (!ReadHex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF)
                            return Fail(escape, "invalid \\u escape: high surrogate without a low one");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, cp);
                    break;
                }
                default:
                    return Fail(escape, "invalid escape sequence in a string");
            }
        }
    }

    bool ParseArray(Json& out, int depth) {
        if (depth > kMaxDepth) return Fail(p_, fmt::format("nesting deeper than {} levels", kMaxDepth));
        ++p_;  // '['
        Json array = Json::Array();
        SkipWhitespace();
        // The only place where ']' may come without an item before it. After a comma the loop
        // needs a value, so "[1,]" fails with "unexpected ']', expected a value".
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            out = std::move(array);
            return true;
        }
        while (true) {
            Json item;
            SkipWhitespace();
            // depth is passed on unchanged because ParseValue adds the level when it meets another
            // container.
            if (!ParseValue(item, depth)) return false;
            array.Push(std::move(item));
            SkipWhitespace();
            if (p_ == end_) return Fail(p_, "unexpected end of input, expected ',' or ']'");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ']') {
                ++p_;
                // The array is handed over only once it is complete, so a failed parse leaves out
                // as it was.
                out = std::move(array);
                return true;
            }
            return Fail(p_, "unexpected " + Describe(*p_) + ", expected ',' or ']' after an array item");
        }
    }

    bool ParseObject(Json& out, int depth) {
        if (depth > kMaxDepth) return Fail(p_, fmt::format("nesting deeper than {} levels", kMaxDepth));
        ++p_;  // '{'
        Json::Object_t members;
        SkipWhitespace();
        // As with arrays, the empty case is settled before the loop; after a comma a quoted name
        // must follow, so {"a":1,} is refused.
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            out = Json::Object();
            return true;
        }
        while (true) {
            SkipWhitespace();
            if (p_ == end_) return Fail(p_, "unexpected end of input, expected a member name");
            if (*p_ != '"') return Fail(p_, "expected a member name in double quotes");
            JsonMember m;
            if (!ParseString(m.key)) return false;
            SkipWhitespace();
            if (p_ == end_ || *p_ != ':') return Fail(p_, "expected ':' after the member name");
            ++p_;
            SkipWhitespace();
            if (!ParseValue(m.value, depth)) return false;
            // Appended as they come (Find returns the first of repeated names), which keeps parsing linear.
            members.push_back(std::move(m));
            SkipWhitespace();
            if (p_ == end_) return Fail(p_, "unexpected end of input, expected ',' or '}'");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                out = Json::FromMembers(std::move(members));
                return true;
            }
            return Fail(p_, "unexpected " + Describe(*p_) + ", expected ',' or '}' after an object member");
        }
    }

    const char* begin_;
    // The read position, at most end_. The text need not end in a zero byte, so reads are preceded
    // by a check against end_.
    const char* p_;
    const char* end_;
    // First byte of the current line, kept only so that Error can count the column from it.
    const char* lineStart_;
    int line_ = 1;
    const char* errPos_ = nullptr;
    std::string errMsg_;
};

// A caller that passes err gets the error and nothing is logged; otherwise the log is the only
// trace of the detail.
void Report(const JsonError& e, JsonError* err) {
    if (err) {
        *err = e;
    } else {
        Log::Errorf("JSON error: {}", e.ToString());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Writer
// ---------------------------------------------------------------------------------------------------------

// Strings are written as valid UTF-8 whatever they hold: the reader passes raw bytes through (a
// checker can then name the entry with the bad text), but a document this writes must read anywhere,
// so a byte that starts no valid sequence is written as U+FFFD, the replacement character.
void WriteString(std::string& out, std::string_view s) {
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A length of 0 means no valid sequence starts at i. One byte is then replaced and the
            // scan goes on at the next, so three such bytes in a row give three replacement
            // characters.
            const size_t n = Utf8SequenceLength(s, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
            } else {
                out.append(s.substr(i, n));
                // The loop's own ++i covers one byte: for a two-byte é, i moves by 1 here and by 1
                // there.
                i += n - 1;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void WriteFloat(std::string& out, double d) {
    // JSON has no notation for NaN or infinity, so these values come back as null, not as floats.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    auto r = FloatToChars(buf, buf + sizeof buf, d);  // shortest form that reads back to the same double
    std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    out += text;
    // 1.0 has the shortest form "1", which ParseNumber would read as an integer. "1.0" stays a
    // float, and "1e+30" already shows that it is one.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";  // keep it a float on reading
}

// Call it only with indent at 0 or more: a negative one would become a huge count in the cast.
// Indent 2 at level 3 gives six spaces.
void NewLine(std::string& out, int indent, int level) {
    out += '\n';
    out.append(static_cast<size_t>(indent) * static_cast<size_t>(level), ' ');
}

void WriteValue(std::string& out, const Json& j, int indent, int level) {
    // A negative indent writes everything on one line, as {"a":[1,2]}. With 2, "a" stands on its
    // own line after two spaces and the items after four; with 0 there are line breaks but no
    // spaces.
    const bool pretty = indent >= 0;
    switch (j.type()) {
        case Json::Type::Null:
            out += "null";
            break;
        case Json::Type::Bool:
            out += j.AsBool() ? "true" : "false";
            break;
        case Json::Type::Int: {
            // The longest int64, -9223372036854775808, takes 20 characters, so the conversion
            // cannot run out of room.
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, *j.GetInt());
            out.append(buf, r.ptr);
            break;
        }
        case Json::Type::Float:
            WriteFloat(out, *j.GetFloat());
            break;
        case Json::Type::String:
            WriteString(out, *j.GetString());
            break;
        case Json::Type::Array: {
            if (j.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            bool first = true;
            for (const Json& item : j.Items()) {
                // The comma goes before an item rather than after it, so none is left before the
                // closing bracket, where the parser would refuse it.
                if (!first) out += ',';
                first = false;
                if (pretty) NewLine(out, indent, level + 1);
                WriteValue(out, item, indent, level + 1);
            }
            // One level less than the items, which lines the bracket up with the line that opened
            // the array.
            if (pretty) NewLine(out, indent, level);
            out += ']';
            break;
        }
        case Json::Type::Object: {
            if (j.empty()) {
                out += "{}";
                break;
            }
            out += '{';
            bool first = true;
            for (const JsonMember& m : j.Members()) {
                if (!first) out += ',';
                first = false;
                if (pretty) NewLine(out, indent, level + 1);
                WriteString(out, m.key);
                out += pretty ? ": " : ":";
                WriteValue(out, m.value, indent, level + 1);
            }
            if (pretty) NewLine(out, indent, level);
            out += '}';
            break;
        }
    }
}

}  // namespace

// fileName only labels errors; nothing is opened here. On failure the result is empty, so a
// half-read document does not get out, and on success err is left untouched.
std::optional<Json> Json::Parse(std::string_view text, std::string_view fileName, JsonError* err) {
    Parser parser(text);
    Json doc;
    if (!parser.ParseDocument(doc)) {
        Report(parser.Error(fileName), err);
        return std::nullopt;
    }
    return doc;
}

std::optional<Json> Json::ParseFile(const std::filesystem::path& path, JsonError* err) {
    std::error_code ec;
    // The error_code form does not throw. A missing path and a directory both end up here with the
    // same message.
    if (!std::filesystem::is_regular_file(path, ec)) {
        Report(JsonError{path.string(), 0, 0, "no such file"}, err);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened or broke off while being read. An empty file passes
    // and gets "empty document" from the parser.
    if (!in.good() && !in.eof()) {
        Report(JsonError{path.string(), 0, 0, "the file could not be read"}, err);
        return std::nullopt;
    }
    // The temporary string lives until Parse returns, which is long enough: the parser only views
    // it and the resulting Json owns its strings.
    return Parse(text.str(), path.string(), err);
}

std::string Json::Dump(int indent) const {
    std::string out;
    WriteValue(out, *this, indent, 0);
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Record mapping
// ---------------------------------------------------------------------------------------------------------

JsonReadContext::Scope::Scope(JsonReadContext& ctx, std::string_view key)
    : ctx_(ctx), oldSize_(ctx.path_.size()) {
    // The path grows with the nesting, for example "waves", then "waves[2]", then
    // "waves[2].delay". The dot is left out at the root, and oldSize_ holds the length from before
    // this step.
    if (!ctx.path_.empty()) ctx.path_ += '.';
    ctx.path_ += key;
}

JsonReadContext::Scope::Scope(JsonReadContext& ctx, size_t index) : ctx_(ctx), oldSize_(ctx.path_.size()) {
    ctx.path_ += fmt::format("[{}]", index);
}

void JsonReadContext::Warn(std::string_view message) {
    // Counted before the logging check, so the count is right even when messages are switched off.
    ++warnings_;
    if (!logging_) return;
    const std::string_view where = path_.empty() ? std::string_view("the document") : std::string_view(path_);
    if (file_.empty()) {
        Log::Warningf("JSON: \"{}\": {}", where, message);
    } else {
        Log::Warningf("JSON: {}: \"{}\": {}", file_, where, message);
    }
}

// The message promises that the default is kept, so a reader should call this before it has
// written to its output, as ReadComponents does.
void JsonReadContext::WarnType(const char* expected, const Json& found) {
    Warn(fmt::format("expected {}, found {}; the default is kept", expected, Json::TypeName(found.type())));
}

namespace {

// Reads the named float components of a vector-like object; missing ones keep their value.
template <size_t N>
bool ReadComponents(const Json& j, float* const (&fields)[N], const char* const (&names)[N],
                    const char* expected, JsonReadContext& ctx) {
    // Both arrays share N, so a list of fields and a list of names of different lengths will not
    // compile.
    if (!j.IsObject()) {
        ctx.WarnType(expected, j);
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < N; ++i) {
        if (const Json* m = j.Find(names[i])) {
            JsonReadContext::Scope scope(ctx, names[i]);
            // The read stands on the left of && so that it runs even after an earlier component
            // failed, and one pass reports all the bad ones. A missing component is not a failure.
            ok = JsonReadValue(*m, *fields[i], ctx) && ok;
        }
    }
    return ok;
}

}  // namespace

// Reading {"x": 5} into (1, 2) gives (5, 2) and returns true, so out must hold its defaults
// beforehand.
bool JsonTraits<Vector2>::Read(const Json& j, Vector2& out, JsonReadContext& ctx) {
    return ReadComponents(j, {&out.x, &out.y}, {"x", "y"}, "an object with \"x\" and \"y\"", ctx);
}
Json JsonTraits<Vector2>::Write(const Vector2& v) {
    // The components go through the float constructor, so 0.1f is written as 0.1. The order of the
    // Set calls is the order in the output.
    return Json::Object().Set("x", v.x).Set("y", v.y);
}

bool JsonTraits<Vector3>::Read(const Json& j, Vector3& out, JsonReadContext& ctx) {
    return ReadComponents(j, {&out.x, &out.y, &out.z}, {"x", "y", "z"},
                          "an object with \"x\", \"y\" and \"z\"", ctx);
}
Json JsonTraits<Vector3>::Write(const Vector3& v) {
    return Json::Object().Set("x", v.x).Set("y", v.y).Set("z", v.z);
}

// A colour written without "a" keeps the alpha that out already had.
bool JsonTraits<Color>::Read(const Json& j, Color& out, JsonReadContext& ctx) {
    return ReadComponents(j, {&out.r, &out.g, &out.b, &out.a}, {"r", "g", "b", "a"},
                          "an object with \"r\", \"g\", \"b\" and \"a\"", ctx);
}
Json JsonTraits<Color>::Write(const Color& c) {
    return Json::Object().Set("r", c.r).Set("g", c.g).Set("b", c.b).Set("a", c.a);
}

}  // namespace lf
