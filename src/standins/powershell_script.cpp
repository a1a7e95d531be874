/*
 * Reads the host's scripts into a flat token list and gives parsers a cursor over it. tokenize
 * scans the text one character at a time, handing quoted runs to read_string and bare runs to the
 * word loop, and fails on the first character outside the small language. A parser then holds a
 * TokenReader on that list, and each take_ call either consumes one matching token or leaves the
 * position where it was, so a parser can test alternatives in turn.
 */
#include "standins/powershell_script.h"

namespace standins::ps {
namespace {

// The UTF-8 length of a single-quote character at position, or 0. PowerShell takes U+0027 and
// the typographic quotes U+2018 to U+201B alike as single quotes.
std::size_t quote_length(std::string_view text, std::size_t position) {
    if (text[position] == '\'') {
        return 1;
    }
    // The typographic quotes U+2018 to U+201B are the UTF-8 bytes E2 80 98 to E2 80 9B; the bound
    // check makes sure all three bytes are present before any is read.
    if (position + 2 < text.size() && text[position] == '\xE2' && text[position + 1] == '\x80' &&
        static_cast<unsigned char>(text[position + 2]) >= 0x98 &&
        static_cast<unsigned char>(text[position + 2]) <= 0x9B) {
        return 3;
    }
    return 0;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_symbol(char c) {
    return c == '(' || c == '{' || c == '}' || c == '[' || c == ']';
}

// A word runs until a blank, a line break, a double quote, any single quote or any character that
// starts a token of its own, so "-FilePath'x'" gives the word -FilePath and then a string; "@",
// "." and "$" do not end a word, which keeps "$p.Id" whole.
bool ends_word(std::string_view text, std::size_t position) {
    char c = text[position];
    return is_blank(c) || is_symbol(c) || c == ')' || c == ',' || c == ';' || c == '=' ||
           c == '"' || c == '\r' || c == '\n' || quote_length(text, position) > 0;
}

// A quote doubled inside the string stands for itself; a single one ends the string.
std::expected<std::string, std::string> read_string(std::string_view script,
                                                    std::size_t& position) {
    // Skips the opening quote, which may be one or three bytes. For 'it''s' the doubled quote adds
    // one quote to the value, giving it's; a quote at the very end of the script finds nothing
    // after it and ends the string.
    position += quote_length(script, position);
    std::string value;
    while (position < script.size()) {
        std::size_t quote = quote_length(script, position);
        if (quote == 0) {
            value += script[position++];
            continue;
        }
        std::size_t next = position + quote;
        std::size_t doubled = next < script.size() ? quote_length(script, next) : 0;
        if (doubled == 0) {
            position = next;
            return value;
        }
        value.append(script.substr(position, quote));
        position = next + doubled;
    }
    return std::unexpected(std::string("The string is missing the terminator: '."));
}

} // namespace

// Only A to Z are folded; every other byte, including each byte of a UTF-8 character, must match
// exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::expected<std::vector<Token>, std::string> tokenize(std::string_view script) {
    std::vector<Token> tokens;
    std::size_t position = 0;
    while (position < script.size()) {
        char c = script[position];
        if (is_blank(c)) {
            ++position;
        } else if (quote_length(script, position) > 0) {
            auto value = read_string(script, position);
            if (!value) {
                return std::unexpected(value.error());
            }
            tokens.push_back({TokenKind::string, std::move(*value)});
        } else if (c == '@' && position + 1 < script.size() && script[position + 1] == '(') {
            tokens.push_back({TokenKind::array_open, "@("});
            position += 2;
        } else if (c == ')' || c == ',' || c == ';' || c == '=') {
            TokenKind kind = c == ')'   ? TokenKind::close
                             : c == ',' ? TokenKind::comma
                             : c == ';' ? TokenKind::semicolon
                                        : TokenKind::assign;
            tokens.push_back({kind, std::string(1, c)});
            ++position;
        } else if (is_symbol(c)) {
            tokens.push_back({TokenKind::symbol, std::string(1, c)});
            ++position;
        } else if (c == '"' || c == '\r' || c == '\n') {
            // Double-quoted strings expand variables and sub-expressions, and the host never
            // writes them; nor does it write several lines.
            return std::unexpected("Unexpected character '" + std::string(1, c) + "' at offset " +
                                   std::to_string(position) + ".");
        } else {
            // The current character ends no word here, so the loop always takes at least one
            // character and the scan keeps moving forward.
            std::size_t start = position;
            while (position < script.size() && !ends_word(script, position)) {
                ++position;
            }
            tokens.push_back(
                {TokenKind::word, std::string(script.substr(start, position - start))});
        }
    }
    return tokens;
}

bool TokenReader::take(TokenKind kind) {
    if (const Token* token = peek(); token && token->kind == kind) {
        ++position;
        return true;
    }
    return false;
}

bool TokenReader::take_word(std::string_view word) {
    if (const Token* token = peek();
        token && token->kind == TokenKind::word && equal_ignoring_case(token->text, word)) {
        ++position;
        return true;
    }
    return false;
}

// A lone "-" is too short to name a parameter and stays unconsumed; "-Verb" gives "Verb" with its
// case kept, for the caller to compare with equal_ignoring_case.
std::optional<std::string> TokenReader::take_parameter() {
    const Token* token = peek();
    if (!token || token->kind != TokenKind::word || token->text.size() < 2 ||
        token->text[0] != '-') {
        return std::nullopt;
    }
    ++position;
    return token->text.substr(1);
}

std::optional<std::string> TokenReader::take_string() {
    if (const Token* token = peek(); token && token->kind == TokenKind::string) {
        ++position;
        return token->text;
    }
    return std::nullopt;
}

} // namespace standins::ps
