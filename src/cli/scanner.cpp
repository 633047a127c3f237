#include "cli/scanner.h"

#include <cstddef>

#include "cli/options.h"

namespace pinwright {

namespace {

// Walks the positions match() compares, in order, until `visit` accepts one.
template <class Visit>
int scan(arguments args, Visit visit) {
    const std::span<const option> table = option_table();
    const int argc = static_cast<int>(args.size());
    for (int i = 0; i < argc; ++i) {
        if (visit(i)) return i;
        if (!begins_as_option(args[i])) continue;
        // The values of the options that take one are stepped over, in
        // table order, each test at the possibly advanced position: a device
        // name of "--type" steps over the argument after it as well, and so
        // on down the chain.
        for (const option& o : table) {
            if (i >= argc || !begins_as_option(args[i])) break;
            if (o.takes_value && equals_ignore_case(args[i], o.word)) ++i;
        }
    }
    return 0;
}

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

void for_each_option_word(arguments args, const std::function<void(int)>& visit) {
    scan(args, [&](int i) {
        if (begins_as_option(args[i])) visit(i);
        return false;
    });
}

int match(std::string_view text, arguments args) {
    return scan(args, [&](int i) { return equals_ignore_case(args[i], text); });
}

std::vector<int> number_positions(arguments args, int count) {
    constexpr int unseen = -1;
    std::vector<int> first(static_cast<std::size_t>(count) + 1, unseen);
    scan(args, [&](int i) {
        int n = canonical_number(args[i], count);
        if (n != 0 && first[n] == unseen) first[n] = i;
        return false;
    });
    // Unseen and "seen only at position 0" both mean not found, as for match().
    for (int& position : first)
        if (position == unseen) position = 0;
    return first;
}

}  // namespace pinwright
