/*
 * Copies the argument vector into views, invocation name included, and returns the run's status as
 * the exit status.
 */
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/memory.h"
#include "cli/driver.h"

int main(int argc, char** argv) {
    pinwright::large_vector<std::string_view> args;
    pinwright::reserve_large(args, static_cast<std::size_t>(argc));
    args.assign(argv, argv + argc);
    return pinwright::run(args, {stdout, stderr, stdin}, pinwright::run_scope::whole_process);
}
