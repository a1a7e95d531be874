#pragma once
// Running one-line PowerShell scripts that carry text from the page.

#include "core/context.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The text with every character PowerShell takes for a single quote doubled, so that it stays
// literal inside a single-quoted string. Besides the apostrophe U+0027 that is U+2018, U+2019,
// U+201A and U+201B: left undoubled, any of them would end the string early and let the rest of
// the text run as code.
std::string escape_single_quotes(std::string_view text);

// The text with a backtick before each character that PowerShell's wildcard patterns give a
// meaning to ("[", "]", "*", "?" and the backtick itself), for parameters that Windows PowerShell
// resolves as a path pattern even where a literal path is meant: Start-Process reads -FilePath
// and -WorkingDirectory that way, so a folder named "Rig [2]" would otherwise not be found.
std::string escape_wildcard_characters(std::string_view text);

// "-NoProfile" "-NonInteractive" "-Command" script: how the host runs every script.
std::vector<std::string> powershell_arguments(const std::string& script);

// Runs "powershell" with the script as a hidden child and waits for it without a time limit.
// The error is the text of a start failure.
std::expected<platform::ProcessOutput, std::string>
run_powershell_script(const Context& context, const std::string& script);

// A system tool's output decoded as the platform's tools write it (each undecodable sequence
// replaced by U+FFFD) and trimmed.
std::string output_text(const Context& context, std::string_view bytes);

} // namespace core
