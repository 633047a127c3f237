/*
 * Builds the digit tables write_decimal() copies from, both filled at compile time.
 */
#include "library/decimal.h"

namespace pinwright {

namespace {

constexpr std::array<char, 40000> make_groups() {
    std::array<char, 40000> text{};
    for (int v = 0; v < 10000; ++v) {
        // v = 407 puts "0407" at offsets 1628 to 1631.
        text[4 * v] = static_cast<char>('0' + v / 1000);
        text[4 * v + 1] = static_cast<char>('0' + v / 100 % 10);
        text[4 * v + 2] = static_cast<char>('0' + v / 10 % 10);
        text[4 * v + 3] = static_cast<char>('0' + v % 10);
    }
    return text;
}

constexpr std::array<std::uint8_t, 10000> make_lengths() {
    std::array<std::uint8_t, 10000> lengths{};
    // At least 1, even for 0, or put_head() would advance past no digit for it.
    for (int v = 0; v < 10000; ++v) lengths[v] = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : 4;
    return lengths;
}

}  // namespace

// constinit rules out filling at run time, so static initializers elsewhere never see zeros.
constinit const std::array<char, 40000> decimal_groups = make_groups();
constinit const std::array<std::uint8_t, 10000> decimal_lengths = make_lengths();

}  // namespace pinwright
