#include "pins/scanner.h"

#include <cstddef>

namespace pinwright {

namespace {

// The pin number whose decimal text is exactly `text`, or 0. Digits have no
// case, so exact equality is what the case-insensitive match would see.
int canonical_number(std::string_view text, int count) {
    if (text.empty() || text.size() > 10 || text[0] < '1' || text[0] > '9') return 0;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value <= count ? static_cast<int>(value) : 0;
}

}  // namespace

void for_each_option_word(arguments args, valued_options valued,
                          const std::function<void(int)>& visit) {
    for_each_compared(args, valued, [&](int i) {
        if (begins_as_option(args[i])) visit(i);
    });
}

std::vector<int> number_positions(arguments args, valued_options valued, int count) {
    constexpr int unseen = -1;
    std::vector<int> first(static_cast<std::size_t>(count) + 1, unseen);
    for_each_compared(args, valued, [&](int i) {
        int n = canonical_number(args[i], count);
        if (n != 0 && first[n] == unseen) first[n] = i;
    });
    // Unseen and "seen only at position 0" both mean not found.
    for (int& position : first)
        if (position == unseen) position = 0;
    return first;
}

}  // namespace pinwright
