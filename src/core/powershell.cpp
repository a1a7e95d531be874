#include "core/powershell.h"

#include "text/utf8.h"

namespace core {
namespace {

// UTF-8 of U+2018 to U+201B: E2 80 98 to E2 80 9B. Matching bytes is safe even in invalid
// UTF-8, because E2 can only ever start a sequence.
bool is_typographic_quote_at(std::string_view text, std::size_t i) {
    return i + 2 < text.size() && text[i] == '\xE2' && text[i + 1] == '\x80' &&
           static_cast<unsigned char>(text[i + 2]) >= 0x98 &&
           static_cast<unsigned char>(text[i + 2]) <= 0x9B;
}

} // namespace

std::string escape_single_quotes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\'') {
            out += "''";
            ++i;
        } else if (is_typographic_quote_at(text, i)) {
            std::string_view quote = text.substr(i, 3);
            out += quote;
            out += quote;
            i += 3;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

std::string escape_wildcard_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '[' || c == ']' || c == '*' || c == '?' || c == '`') {
            out += '`';
        }
        out += c;
    }
    return out;
}

std::vector<std::string> powershell_arguments(const std::string& script) {
    return {"-NoProfile", "-NonInteractive", "-Command", script};
}

std::expected<platform::ProcessOutput, std::string>
run_powershell_script(const Context& context, const std::string& script) {
    // No time limit: an elevated start waits for the user to answer the elevation prompt.
    return context.ops.processes.run_hidden("powershell", powershell_arguments(script), {});
}

std::string output_text(const Context& context, std::string_view bytes) {
    return text::trim(context.ops.processes.decode_output(bytes));
}

} // namespace core
