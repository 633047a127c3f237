/*
 * Hands the arguments and the three standard streams to pinwright::run().
 */
#include <cstdio>
#include <string_view>
#include <vector>

#include "cli/driver.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv, argv + argc);
    return pinwright::run(args, {stdout, stderr, stdin});
}
