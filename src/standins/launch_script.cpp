/*
 * Reads a PowerShell script of the fixed shape $p = Start-Process with parameters, then ; $p.Id,
 * from its tokens into a StartProcessCall. parse_launch_script checks the three opening tokens,
 * then passes each parameter name to read_parameter, which matches it ignoring case and refuses a
 * repeat. Path values go through literal_path, and the -ArgumentList array goes through read_array
 * and then arguments_as_received. -FilePath and -PassThru must both be present, and every refusal
 * comes back as a message.
 */
#include "standins/launch_script.h"

#include "core/command_line_rules.h"

namespace standins {
namespace {

using ps::TokenKind;

// Windows PowerShell resolves -FilePath and -WorkingDirectory as wildcard patterns: a backtick
// makes the next character literal. The stand-in expands no pattern, so an unescaped wildcard
// character is refused; on Windows it would match other files or none.
std::expected<std::string, std::string> literal_path(const std::string& name,
                                                     const std::string& pattern) {
    std::string path;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        // A backtick escapes the next character, so `[1`] becomes [1]; a backtick at the very end
        // has nothing to escape and is kept.
        if (c == '`' && i + 1 < pattern.size()) {
            path += pattern[++i];
        } else if (c == '[' || c == ']' || c == '*' || c == '?') {
            return std::unexpected("-" + name + " holds the wildcard pattern " + pattern +
                                   ", which the stand-in powershell does not expand.");
        } else {
            path += c;
        }
    }
    return path;
}

// Start-Process joins the items with single blanks and the program's runtime splits that line
// again, so the program sees the arguments Windows would give it.
std::vector<std::string> arguments_as_received(const std::vector<std::string>& items) {
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        line += items[i];
    }
    // Items 'a b' and 'c' become the line a b c, and only split_arguments decides where the
    // arguments of that line begin.
    return core::command_line::split_arguments(line);
}

std::expected<std::vector<std::string>, std::string> read_array(ps::TokenReader& reader) {
    std::vector<std::string> items;
    if (!reader.take(TokenKind::array_open)) {
        return std::unexpected(std::string("-ArgumentList expects @(...)."));
    }
    // An empty @() gives no items.
    if (reader.take(TokenKind::close)) {
        return items;
    }
    do {
        auto item = reader.take_string();
        if (!item) {
            return std::unexpected(std::string("-ArgumentList expects single-quoted strings."));
        }
        items.push_back(std::move(*item));
    } while (reader.take(TokenKind::comma));
    if (!reader.take(TokenKind::close)) {
        return std::unexpected(std::string("Missing closing ')' in -ArgumentList."));
    }
    return items;
}

std::expected<void, std::string> read_parameter(ps::TokenReader& reader, const std::string& name,
                                                StartProcessCall& call, bool& has_path,
                                                bool& pass_thru) {
    using ps::equal_ignoring_case;
    auto string_value = [&]() -> std::expected<std::string, std::string> {
        if (auto value = reader.take_string()) {
            return std::move(*value);
        }
        return std::unexpected("-" + name + " expects a single-quoted string.");
    };
    auto path_value = [&]() -> std::expected<std::string, std::string> {
        auto value = string_value();
        if (!value) {
            return value;
        }
        return literal_path(name, *value);
    };
    // Each branch is taken only while its value is unset or empty, so a parameter given again
    // after a value falls through to the refusal below.
    if (equal_ignoring_case(name, "FilePath") && !has_path) {
        auto value = path_value();
        if (!value) {
            return std::unexpected(value.error());
        }
        call.file_path = std::move(*value);
        has_path = true;
    } else if (equal_ignoring_case(name, "PassThru") && !pass_thru) {
        pass_thru = true;
    } else if (equal_ignoring_case(name, "ArgumentList") && call.arguments.empty()) {
        auto items = read_array(reader);
        if (!items) {
            return std::unexpected(items.error());
        }
        call.arguments = arguments_as_received(*items);
    } else if (equal_ignoring_case(name, "WorkingDirectory") && !call.working_directory) {
        auto value = path_value();
        if (!value) {
            return std::unexpected(value.error());
        }
        call.working_directory = std::move(*value);
    } else if (equal_ignoring_case(name, "Verb") && !call.run_as) {
        if (!reader.take_word("RunAs")) {
            return std::unexpected(std::string("-Verb other than RunAs is not supported."));
        }
        call.run_as = true;
    } else {
        return std::unexpected("Unsupported or repeated parameter -" + name + ".");
    }
    return {};
}

} // namespace

bool is_launch_script(const std::vector<ps::Token>& tokens) {
    ps::TokenReader reader{tokens};
    // The check uses a reader of its own, so the caller's position is left untouched.
    return reader.take_word("$p") && reader.take(TokenKind::assign) &&
           reader.take_word("Start-Process");
}

std::expected<StartProcessCall, std::string>
parse_launch_script(const std::vector<ps::Token>& tokens) {
    ps::TokenReader reader{tokens};
    if (!is_launch_script(tokens)) {
        return std::unexpected(std::string("The script does not start with $p = Start-Process."));
    }
    // Skips the three tokens that is_launch_script has just matched; this count must agree with
    // that check.
    reader.position = 3;
    StartProcessCall call;
    bool has_path = false;
    bool pass_thru = false;
    // Parameters are read until the next token is no longer a parameter name.
    while (auto name = reader.take_parameter()) {
        if (auto read = read_parameter(reader, *name, call, has_path, pass_thru); !read) {
            return std::unexpected(read.error());
        }
    }
    if (!has_path) {
        return std::unexpected(std::string("Start-Process needs -FilePath."));
    }
    if (!pass_thru) {
        return std::unexpected(std::string("Without -PassThru there is no process to read."));
    }
    // Nothing may follow $p.Id, so a script with further statements is refused.
    if (!reader.take(TokenKind::semicolon) || !reader.take_word("$p.Id") || !reader.at_end()) {
        return std::unexpected(std::string("The script must end with ; $p.Id."));
    }
    return call;
}

} // namespace standins
