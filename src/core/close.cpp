#include "core/close.h"

#include "core/app_data.h"
#include "core/launched_processes.h"
#include "core/powershell.h"
#include "core/text.h"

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

bool is_process_running(const Context& context, std::uint32_t pid) {
    if (names_another_process(context, pid)) {
        return false;
    }
    std::string id = std::to_string(pid);
    auto listed = context.ops.processes.run_hidden("tasklist", {"/FI", "PID eq " + id, "/NH"});
    if (!listed) {
        return false;
    }
    return holds_field(context.ops.processes.decode_output(listed->out), id);
}

std::expected<void, std::string> close_program(const Context& context,
                                               const CloseRequest& request) {
    std::string id = std::to_string(request.pid);
    std::string subject = "\"" + request.label + "\" (pid " + id + ")";

    // Whether the polite request worked is told by the check after the pause, not by taskkill.
    // A launched program whose id now names another process has ended: that other process is
    // left alone, and the check after the pause finds nothing to close.
    if (!names_another_process(context, request.pid)) {
        (void)context.ops.processes.run_hidden("taskkill", {"/PID", id, "/T"});
    }
    context.ops.system.sleep(graceful_close_wait);
    if (!is_process_running(context, request.pid)) {
        log(context, "closed " + subject + " OK \u2014 closed gracefully");
        return {};
    }

    auto forced = context.ops.processes.run_hidden("taskkill", {"/F", "/PID", id, "/T"});
    if (!forced) {
        return std::unexpected("Could not run taskkill: " + forced.error());
    }
    if (forced->exit_code != 0 && is_process_running(context, request.pid)) {
        std::string error = output_text(context, forced->err);
        log(context, "FAILED to close " + subject + ": " + error);
        return std::unexpected(error);
    }
    log(context, "closed " + subject + " OK \u2014 force-closed after no response");
    return {};
}

CommandResult close_program_command(const Context& context, const ArgReader& arguments) {
    auto label = arguments.text("label");
    if (!label) {
        return std::unexpected(label.error());
    }
    auto pid = arguments.u32("pid");
    if (!pid) {
        return std::unexpected(pid.error());
    }
    if (auto closed = close_program(context, {.label = std::move(*label), .pid = *pid}); !closed) {
        return std::unexpected(closed.error());
    }
    return Json(nullptr);
}

} // namespace core
