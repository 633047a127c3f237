#pragma once

#include <cstdio>

#include "pins/scanner.h"

namespace pinwright {

struct console {
    std::FILE* out;
    std::FILE* err;
    std::FILE* in = nullptr;  // read only for "--pins -"
};

// Whether a run is all its process does. The program's own run is, and
// what its save sets up for signals may end with the process; a run inside
// a longer one (a test, the fuzzer) leaves the process as it found it.
enum class run_scope { part_of_process, whole_process };

// One whole run over the argument vector: the messages go to `io`, the
// library into the current folder. Returns the exit status.
int run(arguments args, const console& io, run_scope scope = run_scope::part_of_process);

}  // namespace pinwright
