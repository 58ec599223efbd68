// The placeholder grammar of translated texts.
#include "services/LocFormat.h"

namespace lf {
namespace {

// Splits a text into plain stretches and brace tokens, and gives both public calls the same
// reading of it. Tokenize walks the text and asks BraceToken what each brace starts; Inspect then
// collects placeholders and stray braces, while Apply writes the substituted text.
constexpr size_t kMaxDigits = 6;

enum class TokenKind { Text, Escape, Placeholder, Stray };

struct Token {
    TokenKind kind;
    size_t length;  // bytes of the pattern it covers
    int index = 0;  // placeholder number
};

// The token at pattern[pos], which is a brace.
Token BraceToken(std::string_view pattern, size_t pos) {
    const char c = pattern[pos];
    // The doubled brace is tested first, so "{{0}}" is an escape, the text "0" and an escape, and
    // comes out as "{0}".
    if (pos + 1 < pattern.size() && pattern[pos + 1] == c) return {TokenKind::Escape, 2};
    if (c == '}') return {TokenKind::Stray, 1};
    size_t end = pos + 1;
    int value = 0;
    // Six digits at most keep value within 999999, so the int cannot overflow.
    while (end < pattern.size() && end - pos - 1 < kMaxDigits && pattern[end] >= '0' && pattern[end] <= '9') {
        value = value * 10 + (pattern[end] - '0');
        ++end;
    }
    // At least one digit is required, so "{}" is stray. For "{12}" at pos 0, end stops at 3,
    // giving length 4 and value 12.
    if (end > pos + 1 && end < pattern.size() && pattern[end] == '}')
        return {TokenKind::Placeholder, end - pos + 1, value};
    return {TokenKind::Stray, 1};
}

// Calls onToken with the start of each token, in order and without gaps. Each brace token covers
// at least one byte, so the loop moves on; after a stray brace the digits behind it are read as
// plain text.
template <class OnToken>
void Tokenize(std::string_view pattern, OnToken&& onToken) {
    size_t pos = 0;
    while (pos < pattern.size()) {
        size_t brace = pattern.find_first_of("{}", pos);
        if (brace == std::string_view::npos) brace = pattern.size();
        if (brace > pos) onToken(pos, Token{TokenKind::Text, brace - pos});
        if (brace == pattern.size()) break;
        Token t = BraceToken(pattern, brace);
        onToken(brace, t);
        pos = brace + t.length;
    }
}

}  // namespace

LocFormat::Scan LocFormat::Inspect(std::string_view text) {
    Scan scan;
    Tokenize(text, [&](size_t pos, const Token& t) {
        if (t.kind == TokenKind::Placeholder) scan.placeholders.push_back(t.index);
        if (t.kind == TokenKind::Stray) scan.strayBraces.push_back(pos);
    });
    return scan;
}

std::string LocFormat::Apply(std::string_view pattern, std::span<const std::string> args) {
    std::string out;
    out.reserve(pattern.size());
    Tokenize(pattern, [&](size_t pos, const Token& t) {
        switch (t.kind) {
            case TokenKind::Escape:
                // Both bytes of an escape are the same brace, so the first one serves as the
                // literal.
                out += pattern[pos];
                break;
            case TokenKind::Placeholder:
                if (static_cast<size_t>(t.index) < args.size()) {
                    out += args[static_cast<size_t>(t.index)];
                    break;
                }
                [[fallthrough]];  // no such argument: shown as written
            case TokenKind::Text:
            case TokenKind::Stray:
                out.append(pattern.substr(pos, t.length));
                break;
        }
    });
    return out;
}

}  // namespace lf
