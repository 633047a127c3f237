#include "cli/scanner.h"

#include <cstddef>
#include <cstdint>

namespace pinwright {

namespace {

// Walks the positions match() compares, in order, until `visit` accepts one.
template <class Visit>
int scan(arguments args, Visit visit) {
    const int argc = static_cast<int>(args.size());
    for (int i = 0; i < argc; ++i) {
        if (visit(i)) return i;
        if (equals_ignore_case(args[i], "--name")) ++i;
        // Each test looks at the possibly advanced position: a device name
        // of "--type" steps over the argument after it as well, and so on
        // down the chain.
        if (i < argc && equals_ignore_case(args[i], "--type")) ++i;
        if (i < argc && equals_ignore_case(args[i], "--library")) ++i;
        if (i < argc && equals_ignore_case(args[i], "--pins")) ++i;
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

int match(std::string_view text, arguments args) {
    int position = 0;
    match_each({&text, 1}, args, {&position, 1});
    return position;
}

void match_each(std::span<const std::string_view> texts, arguments args, std::span<int> positions) {
    std::size_t open = texts.size();
    for (int& position : positions) position = -1;
    // Most arguments are pin names of a length no text has: one bit test
    // passes them by.
    std::uint64_t lengths = 0;
    for (std::string_view text : texts)
        lengths |= text.size() < 64 ? 1ull << text.size() : 1ull << 63;
    scan(args, [&](int i) {
        const std::size_t size = args[i].size();
        if (((lengths >> (size < 64 ? size : 63)) & 1) == 0) return false;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            if (positions[k] < 0 && equals_ignore_case(args[i], texts[k])) {
                positions[k] = i;
                --open;
            }
        }
        return open == 0;
    });
    // A text first met at position 0 reads as not found, like a text never met.
    for (int& position : positions)
        if (position < 0) position = 0;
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
