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

// Calls `visit` with every position the scanning rule compares whose
// argument begins as an option word does, in order: all of them from 0 on,
// but the value after each option that takes one (in the option table's
// order, each test at the possibly advanced position), so a device name,
// layout keyword or path never reads as an option or a pin number. The
// others, mostly pins, are passed by without a call.
void for_each_option_word(arguments args, const std::function<void(int)>& visit);

// Position of the first argument equal to `text` ignoring case under the
// scanning rule, or 0 when there is none. Position 0 takes part too, so a
// hit there also reads as "not found" to every caller.
int match(std::string_view text, arguments args);

// For every pin number 1..count, the position match() would return for its
// decimal text, found in one pass instead of one scan per number.
// Index 0 is unused.
std::vector<int> number_positions(arguments args, int count);

}  // namespace pinwright
