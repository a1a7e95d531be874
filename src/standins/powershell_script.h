#pragma once
// The small part of PowerShell's language that the host's scripts use: bare words, single-quoted
// strings, array literals "@(...)", brackets and braces, "=", "," and ";". Each script the stand-in
// understands is matched against this token list by a parser of its own (see launch_script.h).

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standins::ps {

enum class TokenKind {
    word,       // a bare word: a command, a parameter "-Name", a variable "$p" or "$p.Id"
    string,     // a single-quoted string; text holds its value, quotes undone
    array_open, // "@("
    close,      // ")"
    comma,
    semicolon,
    assign, // "="
    symbol, // one of ( { } [ ]; text holds it
};

struct Token {
    TokenKind kind;
    std::string text;
};

// The error is a description of what the tokenizer could not read.
std::expected<std::vector<Token>, std::string> tokenize(std::string_view script);

// Walks a token list; every take_ function consumes the token only when it matches.
struct TokenReader {
    const std::vector<Token>& tokens;
    std::size_t position = 0;

    bool at_end() const { return position >= tokens.size(); }
    const Token* peek() const { return at_end() ? nullptr : &tokens[position]; }
    bool take(TokenKind kind);
    // A bare word equal to the text, ignoring ASCII case as PowerShell does for names.
    bool take_word(std::string_view word);
    // A parameter name "-Name" (ASCII case ignored); gives the name without the dash.
    std::optional<std::string> take_parameter();
    std::optional<std::string> take_string();
};

bool equal_ignoring_case(std::string_view a, std::string_view b);

} // namespace standins::ps
