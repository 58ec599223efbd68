// A small C++ tokenizer (enough to skip comments, character literals and raw strings correctly) and
// the call patterns that name a localization key.
#include "KeyScanner.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include <fmt/format.h>

#include "platform/Json.h"

namespace lf::loccheck {
namespace {

// Collects the localization keys named in C++ sources and in screen JSON, each with its file and
// line. Source text goes through Tokenizer, which yields a flat token list, and ScanSourceText
// looks for fixed token sequences in it. JSON is parsed and walked recursively instead.
// SourceFiles and JsonFiles supply the paths to scan, in sorted order.
enum class Kind { Identifier, String, Punct };

// Comments, numbers and character literals leave no token, so a comment between a call's name and
// its parenthesis does not hide the call. For a string, the line is the one where the literal
// opens.
struct Token {
    Kind kind;
    std::string text;  // identifier, punctuation, or the decoded string value
    int line;
};

bool IsIdentStart(char c) {
    // The cast is required: passing a negative char to isalpha is undefined, and UTF-8 bytes are
    // negative where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Keeps only a view, so the text must outlive it. Run is meant for a single call, as it consumes
// the text and moves the tokens out.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : s_(text) {}

    // Each branch advances p_, which guarantees an end. Comments are tested before punctuation,
    // since a slash would otherwise become a token of its own.
    std::vector<Token> Run() {
        while (p_ < s_.size()) {
            const char c = s_[p_];
            if (c == '\n') {
                ++line_, ++p_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++p_;
            } else if (Starts("//")) {
                while (p_ < s_.size() && s_[p_] != '\n') ++p_;
            } else if (Starts("/*")) {
                SkipBlockComment();
            } else if (IsIdentStart(c)) {
                Identifier();
            } else if (c == '"') {
                Quoted('"', line_);
            } else if (c == '\'') {
                Quoted('\'', line_);
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                // Numbers may hold digit separators (1'000), which must not open a character literal.
                while (p_ < s_.size() && (IsIdentChar(s_[p_]) || s_[p_] == '\'' || s_[p_] == '.')) ++p_;
            } else if (Starts("::") || Starts("->")) {
                // These two stay whole so a pattern can test "::" as one token. Other operators
                // are split: "==" becomes two "=" tokens, so a comparison like locKey == "x" does
                // not match the assignment pattern.
                tokens_.push_back({Kind::Punct, std::string(s_.substr(p_, 2)), line_});
                p_ += 2;
            } else {
                tokens_.push_back({Kind::Punct, std::string(1, c), line_});
                ++p_;
            }
        }
        return std::move(tokens_);
    }

private:
    // Near the end of the text substr returns fewer characters, which simply compare unequal. p_
    // must not exceed the text size, or substr throws.
    bool Starts(std::string_view what) const { return s_.substr(p_, what.size()) == what; }

    void SkipBlockComment() {
        p_ += 2;
        while (p_ < s_.size() && !Starts("*/")) {
            if (s_[p_] == '\n') ++line_;
            ++p_;
        }
        // Clamped because an unclosed comment leaves p_ at the end already.
        p_ = std::min(s_.size(), p_ + 2);
    }

    void Identifier() {
        const size_t start = p_;
        while (p_ < s_.size() && IsIdentChar(s_[p_])) ++p_;
        std::string_view id = s_.substr(start, p_ - start);
        // An encoding prefix glued to a literal belongs to it: u8"…", L"…", R"(…)", u8R"x(…)x".
        if (p_ < s_.size() && s_[p_] == '"') {
            // For u8R the prefix is "u8", and for a plain R it is empty. A name like FOOR leaves
            // "FOO", which is no prefix, so it becomes an identifier and its quote starts an
            // ordinary string.
            const bool raw = !id.empty() && id.back() == 'R';
            std::string_view prefix = raw ? id.substr(0, id.size() - 1) : id;
            if (prefix.empty() || prefix == "u8" || prefix == "u" || prefix == "U" || prefix == "L") {
                if (raw)
                    RawString();
                else
                    Quoted('"', line_);
                // The prefix itself gets no token, so Loc(u8"key") matches just like Loc("key").
                return;
            }
        }
        tokens_.push_back({Kind::Identifier, std::string(id), line_});
    }

    void Quoted(char quote, int line) {
        ++p_;
        std::string value;
        while (p_ < s_.size() && s_[p_] != quote && s_[p_] != '\n') {
            if (s_[p_] == '\\' && p_ + 1 < s_.size()) {
                const char e = s_[p_ + 1];
                // Only \n and \t are translated; for any other escape the backslash is dropped and
                // the next character kept, which handles escaped quotes and backslashes.
                value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                p_ += 2;
                continue;
            }
            value += s_[p_++];
        }
        if (p_ < s_.size() && s_[p_] == quote) ++p_;
        // A character literal is consumed without a token; reading it still matters, as '"' would
        // otherwise open a string.
        if (quote == '"') tokens_.push_back({Kind::String, std::move(value), line});
    }

    void RawString() {
        // Saved before line_ moves past the newlines inside the literal, so the token reports its
        // opening line.
        const int line = line_;
        ++p_;  // '"'
        const size_t open = s_.find('(', p_);
        if (open == std::string_view::npos) {
            p_ = s_.size();
            return;
        }
        // The delimiter between the quote and the parenthesis is part of the terminator: R"x(…)x"
        // ends at )x" and not at a plain )".
        const std::string close = fmt::format("){}\"", s_.substr(p_, open - p_));
        size_t end = s_.find(close, open + 1);
        // An unclosed raw string takes the rest of the text as its value.
        if (end == std::string_view::npos) end = s_.size();
        std::string value(s_.substr(open + 1, std::min(end, s_.size()) - open - 1));
        line_ += static_cast<int>(std::count(value.begin(), value.end(), '\n'));
        p_ = std::min(s_.size(), end + close.size());
        tokens_.push_back({Kind::String, std::move(value), line});
    }

    std::string_view s_;
    size_t p_ = 0;
    int line_ = 1;
    std::vector<Token> tokens_;
};

// An index past the end gives false, so patterns can look ahead freely. Empty text accepts any
// token of the kind.
bool Is(const std::vector<Token>& t, size_t i, Kind kind, std::string_view text = {}) {
    return i < t.size() && t[i].kind == kind && (text.empty() || t[i].text == text);
}

void ScanJsonValue(const Json& v, std::string_view fileName, std::vector<KeyUse>& uses) {
    if (v.IsArray()) {
        for (const Json& item : v.Items()) ScanJsonValue(item, fileName, uses);
    } else if (v.IsObject()) {
        for (const JsonMember& m : v.Members()) {
            // An empty or non-string value falls through to the recursion, which adds nothing for
            // a plain value but still searches objects and arrays.
            if ((m.key == "locKey" || m.key == "locId") && m.value.IsString() &&
                !m.value.GetString()->empty())
                uses.push_back({*m.value.GetString(), std::string(fileName), 0});
            else
                ScanJsonValue(m.value, fileName, uses);
        }
    }
}

std::vector<std::filesystem::path> FilesWith(const std::filesystem::path& dir,
                                             std::initializer_list<std::string_view> extensions) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // Errors go to ec instead of being thrown: a folder that cannot be opened gives an empty list,
    // and a failure midway ends the walk with the files found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string ext = it->path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
            files.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting keeps the results the same from run to
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<KeyUse> ScanSourceText(std::string_view text, std::string_view fileName) {
    const std::vector<Token> t = Tokenizer(text).Run();
    std::vector<KeyUse> uses;
    // Takes the index of the string token, so the recorded line is that of the key, even when the
    // call began on an earlier line.
    const auto use = [&](size_t i) { uses.push_back({t[i].text, std::string(fileName), t[i].line}); };
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != Kind::Identifier) continue;
        const std::string& id = t[i].text;
        // Matches LocManager::Get("key") with the key four tokens on. Qualifiers before the name
        // do not matter, and a key passed as a variable is not recorded.
        if (id == "LocManager" && Is(t, i + 1, Kind::Punct, "::") &&
            (Is(t, i + 2, Kind::Identifier, "Get") || Is(t, i + 2, Kind::Identifier, "Format") ||
             Is(t, i + 2, Kind::Identifier, "FormatArgs")) &&
            Is(t, i + 3, Kind::Punct, "(") && Is(t, i + 4, Kind::String)) {
            use(i + 4);
        } else if (id == "Loc" && Is(t, i + 1, Kind::Punct, "(") && Is(t, i + 2, Kind::String)) {
            use(i + 2);
        } else if ((id == "locKey" || id == "locId") && Is(t, i + 1, Kind::Punct, "=") &&
                   Is(t, i + 2, Kind::String)) {
            use(i + 2);
        }
    }
    return uses;
}

// Appends to uses, so several files can share one vector. On a parse failure uses is left as it
// was, and error may be null.
bool ScanScreenJson(std::string_view text, std::string_view fileName, std::vector<KeyUse>& uses,
                    std::string* error) {
    JsonError err;
    std::optional<Json> doc = Json::Parse(text, fileName, &err);
    if (!doc) {
        if (error) *error = err.ToString();
        return false;
    }
    ScanJsonValue(*doc, fileName, uses);
    return true;
}

std::vector<std::filesystem::path> SourceFiles(const std::filesystem::path& dir) {
    return FilesWith(dir, {".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl"});
}

std::vector<std::filesystem::path> JsonFiles(const std::filesystem::path& dir) {
    return FilesWith(dir, {".json"});
}

}  // namespace lf::loccheck
