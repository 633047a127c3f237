#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace pinwright {

// The whole argument vector; position 0 is the invocation name.
using arguments = std::span<const std::string_view>;

// Every option word begins with "--", so nothing else needs comparing with
// them: most arguments are passed by with this one test.
inline bool begins_as_option(std::string_view text) {
    return text.size() >= 2 && text[0] == '-' && text[1] == '-';
}

// The words of the options that take a value, in the option table's
// order: the scan steps over the argument after each.
using valued_options = std::span<const std::string_view>;

// Calls `visit` with every position the scanning rule compares, in order:
// all of them from 0 on, but the value after each option that takes one
// (in the option table's order, each test at the possibly advanced
// position), so a device name, layout keyword or path never reads as an
// option or a pin number.
void for_each_compared(arguments args, valued_options valued,
                       const std::function<void(int)>& visit);

// For every pin number 1..count, the first position the rule compares that
// holds its decimal text, found in one pass instead of one scan per number.
// A hit at position 0 reads as "not found", 0, as does none. Index 0 is
// unused.
std::vector<int> number_positions(arguments args, valued_options valued, int count);

}  // namespace pinwright
