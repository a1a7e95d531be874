#pragma once

#include "standins/process_table.h"

#include <sys/types.h>

namespace testing_support {

// Whether a process runs: neither gone nor a zombie nobody has collected yet.
inline bool alive(pid_t pid) {
    auto process = standins::read_process(pid);
    return process && process->state != 'Z';
}

} // namespace testing_support
