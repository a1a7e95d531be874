// A program the POSIX tests start to see from the inside which descriptors a child is given: it
// writes the numbers of the descriptors open when it starts, one a line and in order, to the file
// its first argument names (whole, through a temporary name), then waits until it is ended.
// Reading another process's descriptors from outside would race with its own start-up, which
// opens and closes library and locale files of its own.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 64;
    }
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr) {
        return 65;
    }
    const int own = ::dirfd(listing);
    std::vector<int> descriptors;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own) {
            descriptors.push_back(std::atoi(entry->d_name));
        }
    }
    ::closedir(listing);
    std::ranges::sort(descriptors);

    std::string lines;
    for (int descriptor : descriptors) {
        lines += std::to_string(descriptor) + "\n";
    }
    const std::string record = argv[1];
    const std::string partial = record + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr) {
        return 66;
    }
    std::fputs(lines.c_str(), file);
    if (std::fclose(file) != 0 || std::rename(partial.c_str(), record.c_str()) != 0) {
        return 67;
    }
    for (;;) {
        ::pause();
    }
}
