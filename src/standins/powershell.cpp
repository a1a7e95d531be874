// Stand-in for "powershell -NoProfile -NonInteractive -Command <script>": runs the scripts the
// host writes, and refuses every other script as PowerShell refuses one it cannot run, with a
// text on standard error and exit code 1.

#include "standins/icon_script.h"
#include "standins/launch_script.h"
#include "standins/powershell_script.h"
#include "standins/start_detached.h"
#include "standins/test_delay.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

int fail(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

// Off Windows there is no elevation; -Verb RunAs starts the program like any other.
int run_launch_script(const std::vector<standins::ps::Token>& tokens) {
    auto call = standins::parse_launch_script(tokens);
    if (!call) {
        return fail("The stand-in powershell cannot run this launch script: " + call.error());
    }
    // Start-Process can take seconds (a slow disk, an elevation prompt); "powershell-launch"
    // slows the launch alone, so a test's icons still come at once.
    standins::delay_if_asked("powershell-launch");
    auto pid = standins::start_detached(*call);
    if (!pid) {
        return fail(pid.error());
    }
    std::printf("%d\n", static_cast<int>(*pid));
    return 0;
}

// Every existing file shows the same generic icon; a missing one has none, which the real
// script answers with exit code 1 and no output.
int run_icon_script(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return 1;
    }
    std::printf("%s\n", std::string(standins::generic_program_icon_base64()).c_str());
    return 0;
}

int run_script(std::string_view script) {
    if (auto path = standins::icon_script_path(script)) {
        return run_icon_script(*path);
    }
    auto tokens = standins::ps::tokenize(script);
    if (!tokens) {
        return fail("The stand-in powershell cannot read this script: " + tokens.error());
    }
    if (standins::is_launch_script(*tokens)) {
        return run_launch_script(*tokens);
    }
    return fail("The stand-in powershell does not know this script.");
}

} // namespace

int main(int argc, char** argv) {
    standins::delay_if_asked("powershell");
    using standins::ps::equal_ignoring_case;
    int position = 1;
    while (position < argc && (equal_ignoring_case(argv[position], "-NoProfile") ||
                               equal_ignoring_case(argv[position], "-NonInteractive"))) {
        ++position;
    }
    if (position + 2 != argc || !equal_ignoring_case(argv[position], "-Command")) {
        return fail("usage: powershell [-NoProfile] [-NonInteractive] -Command <script>");
    }
    return run_script(argv[position + 1]);
}
