#pragma once
// The host's launch script:
//   $p = Start-Process -FilePath '...' -PassThru [-ArgumentList @('...',...)]
//       [-WorkingDirectory '...'] [-Verb RunAs]; $p.Id

#include "standins/powershell_script.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace standins {

// What Start-Process would hand the system: the paths with their wildcard escapes undone, and
// the arguments as the program's runtime splits the joined -ArgumentList items.
struct StartProcessCall {
    std::string file_path;
    std::vector<std::string> arguments;
    std::optional<std::string> working_directory;
    bool run_as = false;
};

// Whether the tokens are meant as a launch script, so that another script's parser may try.
bool is_launch_script(const std::vector<ps::Token>& tokens);

// The error describes the first piece that is not part of the launch script.
std::expected<StartProcessCall, std::string>
parse_launch_script(const std::vector<ps::Token>& tokens);

} // namespace standins
