/*
 * Builds the platform::ProcessOps table for FakeProcesses and provides helpers that build scripted
 * results. Each lambda captures the shared State by shared_ptr, so the table stays usable after
 * the FakeProcesses object goes and sees scripts and creation times added after ops() was called.
 */
#include "support/fake_processes.h"

#include <gtest/gtest.h>

#include <map>

namespace testing_support {

using platform::NoCreationTime;

platform::ProcessOps FakeProcesses::ops() const {
    return platform::ProcessOps{
        .run_hidden = [state = state](const std::string& tool, const std::vector<std::string>& args,
                                      const platform::ToolWait& wait) -> ToolResult {
            // The run is recorded before the script is checked, so even an unscripted run shows up
            // in runs().
            state->runs.push_back({tool, args});
            state->waits.push_back(wait);
            if (state->results.empty()) {
                // ADD_FAILURE marks the test failed but lets it continue, and the error result
                // makes the code under test see a failed run.
                ADD_FAILURE() << "unscripted run of " << tool;
                return std::unexpected(std::string("unscripted run"));
            }
            // Results are consumed in the order they were scripted.
            ToolResult result = std::move(state->results.front());
            state->results.pop_front();
            return result;
        },
        .decode_output = [state = state](std::string_view bytes) { return state->decode(bytes); },
        .creation_time =
            [state = state](std::uint32_t pid) -> std::expected<std::uint64_t, NoCreationTime> {
            // Unreadable ids are checked first, so an id in both tables reports unreadable.
            if (state->unreadable_times.contains(pid)) {
                return std::unexpected(NoCreationTime::unreadable);
            }
            auto found = state->creation_times.find(pid);
            if (found == state->creation_times.end()) {
                return std::unexpected(NoCreationTime::no_process);
            }
            return found->second;
        },
    };
}

std::string decode_code_page_850_sample(std::string_view bytes) {
    static const std::map<unsigned char, std::string> letters = {
        {0x81, "\u00FC"}, {0x82, "\u00E9"}, {0x84, "\u00E4"}, {0x94, "\u00F6"}, {0xFF, "\u00A0"}};
    std::string text;
    for (unsigned char byte : bytes) {
        if (auto letter = letters.find(byte); letter != letters.end()) {
            text += letter->second;
        } else {
            // Bytes below 0x80 are copied unchanged.
            text += byte < 0x80 ? std::string(1, static_cast<char>(byte)) : "\uFFFD";
        }
    }
    return text;
}

ToolResult exited(int exit_code, std::string out, std::string err) {
    return platform::ProcessOutput{
        .exit_code = exit_code, .out = std::move(out), .err = std::move(err)};
}

ToolResult cut_short(platform::CutShort why) {
    // A cut-short run carries no output, and the reason is held in cut_short.
    return platform::ProcessOutput{.exit_code = 137, .out = "", .err = "", .cut_short = why};
}

} // namespace testing_support
