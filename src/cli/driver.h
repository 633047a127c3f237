#pragma once

#include <cstdio>

#include "pins/scanner.h"

namespace pinwright {

struct console {
    std::FILE* out;
    std::FILE* err;
    std::FILE* in = nullptr;  // read only for "--pins -"
};

// One whole run over the argument vector: the messages go to `io`, the
// library into the current folder. Returns the exit status.
int run(arguments args, const console& io);

}  // namespace pinwright
