/*
 * Turns a page's launch request into a PowerShell Start-Process script, runs it and reads back the
 * process id it prints. The free argument text is split into tokens, and each token is quoted for
 * the program's command line and then escaped for a single-quoted PowerShell string. The path and
 * the working folder are escaped for wildcards and single quotes. Each outcome appends one line to
 * the launch log, including an argument record that could not be read. A successful id is noted
 * with remember_launched_process.
 */
#include "core/launch.h"

#include "core/app_data.h"
#include "core/launched_processes.h"
#include "core/powershell.h"
#include "text/command_line_rules.h"
#include "text/utf8.h"

namespace core {

std::vector<std::string> split_launch_arguments(std::string_view args) {
    // Page text arrives as JSON and so is valid UTF-8; anything else is read leniently.
    std::string valid = text::is_valid_utf8(args) ? std::string(args) : text::utf8_lossy(args);
    std::vector<std::string> tokens;
    std::string current;
    bool quoting = false;
    // next_code_point moves position past one whole code point, so the bytes from start to
    // position are appended intact; for example, run "my file" -x gives run, my file and -x, and
    // a""b gives ab.
    for (std::size_t position = 0; position < valid.size();) {
        std::size_t start = position;
        char32_t c = text::next_code_point(valid, position);
        if (c == U'"') {
            quoting = !quoting;
        } else if (!quoting && text::is_white_space(c)) {
            if (!current.empty()) {
                tokens.push_back(std::move(current));
                current.clear();
            }
        } else {
            current.append(valid, start, position - start);
        }
    }
    if (!current.empty()) {
        tokens.push_back(std::move(current));
    }
    return tokens;
}

std::string build_launch_script(std::string_view path, const std::vector<std::string>& tokens,
                                const std::optional<std::string>& cwd, bool run_as_admin) {
    // -PassThru makes Start-Process return the process object, whose Id the script's last
    // statement prints.
    std::string script = "$p = Start-Process -FilePath '" +
                         escape_single_quotes(escape_wildcard_characters(path)) + "' -PassThru";
    if (!tokens.empty()) {
        // Start-Process joins the items with single blanks and adds no quotes of its own, so each
        // item carries the quoting that makes the program's command line split back into exactly
        // these tokens.
        script += " -ArgumentList @(";
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (i > 0) {
                script += ",";
            }
            // Each token is first quoted for the program's command line, and that text is then
            // escaped to sit inside a single-quoted PowerShell string.
            script +=
                "'" + escape_single_quotes(text::command_line::quote_argument(tokens[i])) + "'";
        }
        script += ")";
    }
    // A missing or blank folder adds no -WorkingDirectory, so Start-Process keeps its default.
    if (cwd && !text::trim(*cwd).empty()) {
        script +=
            " -WorkingDirectory '" + escape_single_quotes(escape_wildcard_characters(*cwd)) + "'";
    }
    if (run_as_admin) {
        script += " -Verb RunAs";
    }
    script += "; $p.Id";
    return script;
}

// "4242" and "+4242" both give 4242; empty text, a lone "+", a space or any other non-digit
// character gives nothing.
std::optional<std::uint32_t> parse_process_id(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so value stays below ten times UINT32_MAX plus nine and never
        // wraps; "4294967296" fails on its last digit.
        if (value > UINT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

namespace {

std::expected<std::uint32_t, std::string> start_and_read_id(const Context& context,
                                                            const LaunchRequest& request) {
    std::string script = build_launch_script(request.path, split_launch_arguments(request.args),
                                             request.cwd, request.run_as_admin);
    auto ran = run_powershell_script(context, script);
    if (!ran) {
        return std::unexpected("Could not run powershell: " + ran.error());
    }
    // A nonzero exit means PowerShell ran but the start failed; its error output becomes the
    // message.
    if (ran->exit_code != 0) {
        return std::unexpected(output_text(context, ran->err));
    }
    std::string printed = output_text(context, ran->out);
    if (auto pid = parse_process_id(printed)) {
        return *pid;
    }
    return std::unexpected("Launched, but couldn't read back its process ID (" + printed + ")");
}

std::string failed_launch_entry(std::string_view label, std::string_view path,
                                std::string_view error) {
    // For example: FAILED "Game" (C:\Games\g.exe): Access is denied.
    return "FAILED \"" + std::string(label) + "\" (" + std::string(path) +
           "): " + std::string(error);
}

} // namespace

std::expected<std::uint32_t, std::string> launch_program(const Context& context,
                                                         const LaunchRequest& request) {
    auto result = start_and_read_id(context, request);
    if (result) {
        // Noted at once so that launched_process_has_ended can later tell this launch from a
        // process that reuses its id.
        remember_launched_process(context, *result);
    }
    // For example: launched "Game" (C:\Games\g.exe) OK — pid 4242.
    std::string entry = result ? "launched \"" + request.label + "\" (" + request.path +
                                     ") OK \u2014 pid " + std::to_string(*result)
                               : failed_launch_entry(request.label, request.path, result.error());
    // The log is a record for the user; failing to write it must not change the launch's answer.
    (void)append_log_line(context, entry);
    return result;
}

CommandResult launch_program_command(const Context& context, const ArgReader& arguments) {
    // A failure to read these arguments gives one error text, used both in the log entry and in
    // the answer.
    auto request =
        arguments.record(arg("label", &LaunchRequest::label), arg("path", &LaunchRequest::path),
                         arg("args", &LaunchRequest::args), arg("cwd", &LaunchRequest::cwd),
                         arg("runAsAdmin", &LaunchRequest::run_as_admin));
    if (!request) {
        // A refused launch is a failed launch to the user reading the log, who counts one line per
        // failure; the label and the path are named as far as they could be read.
        (void)append_log_line(context, failed_launch_entry(arguments.text("label").value_or(""),
                                                           arguments.text("path").value_or(""),
                                                           request.error()));
        return std::unexpected(request.error());
    }
    auto pid = launch_program(context, *request);
    if (!pid) {
        return std::unexpected(pid.error());
    }
    // The page receives the process id as a JSON number.
    return Json(*pid);
}

} // namespace core
