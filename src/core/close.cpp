#include "core/close.h"

#include "core/app_data.h"
#include "core/launched_processes.h"
#include "core/powershell.h"
#include "core/system_tools.h"
#include "text/utf8.h"

namespace core {
namespace {

// Whether the id stands in the text as a whole field between white space. A plain substring
// search would take the id 12 for running while only 123 or 4120 is listed.
bool holds_field(std::string_view output, std::string_view field) {
    std::size_t position = 0;
    std::size_t field_start = 0;
    while (position < output.size()) {
        std::size_t before = position;
        if (text::is_white_space(text::next_code_point(output, position))) {
            if (output.substr(field_start, before - field_start) == field) {
                return true;
            }
            field_start = position;
        }
    }
    return output.substr(field_start) == field;
}

void log(const Context& context, const std::string& entry) {
    // The log is a record for the user; failing to write it must not change the answer.
    (void)append_log_line(context, entry);
}

} // namespace

std::expected<bool, std::string> is_process_running(const Context& context, std::uint32_t pid) {
    if (launched_process_has_ended(context, pid)) {
        return false;
    }
    std::string id = std::to_string(pid);
    auto listed = run_tool(context, "tasklist", {"/FI", "PID eq " + id, "/NH"});
    if (!listed) {
        if (listed.error().cut_short) {
            return std::unexpected(listed.error().text);
        }
        return false;
    }
    return holds_field(context.ops.processes.decode_output(listed->out), id);
}

std::expected<void, std::string> close_program(const Context& context,
                                               const CloseRequest& request) {
    std::string id = std::to_string(request.pid);
    std::string subject = "\"" + request.label + "\" (pid " + id + ")";
    auto fail = [&](const std::string& error) -> std::expected<void, std::string> {
        log(context, "FAILED to close " + subject + ": " + error);
        return std::unexpected(error);
    };

    // Whether the polite request worked is told by the check after the pause, not by taskkill.
    // A launched program that has ended since leaves its id to other processes: those are left
    // alone, and the check after the pause finds nothing to close.
    if (!launched_process_has_ended(context, request.pid)) {
        auto polite = run_tool(context, "taskkill", {"/PID", id, "/T"});
        if (!polite && polite.error().cut_short) {
            return fail(polite.error().text);
        }
    }
    context.ops.system.sleep(graceful_close_wait);
    auto running = is_process_running(context, request.pid);
    if (!running) {
        return fail(running.error());
    }
    if (!*running) {
        log(context, "closed " + subject + " OK \u2014 closed gracefully");
        return {};
    }

    auto forced = run_tool(context, "taskkill", {"/F", "/PID", id, "/T"});
    if (!forced) {
        // No log entry when taskkill could not even start; one the host had to end is logged like
        // any failed close.
        std::string error = tool_error_text(forced.error(), "taskkill");
        if (forced.error().cut_short) {
            return fail(error);
        }
        return std::unexpected(error);
    }
    if (forced->exit_code != 0) {
        auto still_running = is_process_running(context, request.pid);
        if (!still_running) {
            return fail(still_running.error());
        }
        if (*still_running) {
            return fail(output_text(context, forced->err));
        }
    }
    log(context, "closed " + subject + " OK \u2014 force-closed after no response");
    return {};
}

CommandResult close_program_command(const Context& context, const ArgReader& arguments) {
    auto request =
        arguments.record(arg("label", &CloseRequest::label), arg("pid", &CloseRequest::pid));
    if (!request) {
        return std::unexpected(request.error());
    }
    if (auto closed = close_program(context, *request); !closed) {
        return std::unexpected(closed.error());
    }
    return Json(nullptr);
}

} // namespace core
