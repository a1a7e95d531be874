#pragma once

#include <string>
#include <vector>

namespace platform {

// The process's own arguments as UTF-8 texts, the program path first. On Windows they are read
// from the wide command line, split by the system's rules: the argv that main receives holds
// them in the ANSI code page, where a letter outside it (a folder name in another script) is
// already lost; argc and argv are then not used.
std::vector<std::string> launch_arguments(int argc, char** argv);

} // namespace platform
