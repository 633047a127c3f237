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
template <class Visit>
void for_each_compared(arguments args, valued_options valued, Visit visit) {
    const int argc = static_cast<int>(args.size());
    for (int i = 0; i < argc; ++i) {
        visit(i);
        if (!begins_as_option(args[i])) continue;
        // A device name of "--type" steps over the argument after it as
        // well, and so on down the chain.
        for (const std::string_view word : valued) {
            if (i >= argc || !begins_as_option(args[i])) break;
            if (equals_ignore_case(args[i], word)) ++i;
        }
    }
}

// The same for the positions whose argument begins as an option word does;
// the others, mostly pins, are passed by without a call.
void for_each_option_word(arguments args, valued_options valued,
                          const std::function<void(int)>& visit);

// For every pin number 1..count, the first position the rule compares that
// holds its decimal text, found in one pass instead of one scan per number.
// A hit at position 0 reads as "not found", 0, as does none. Index 0 is
// unused.
std::vector<int> number_positions(arguments args, valued_options valued, int count);

}  // namespace pinwright
