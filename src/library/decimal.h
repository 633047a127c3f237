#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pinwright {

// Room write_decimal() needs: a sign, ten digits, and three bytes it may
// scribble past the end it returns.
inline constexpr std::size_t decimal_room = 14;

// "0000" "0001" ... "9999", one after the other.
extern const std::array<char, 40000> decimal_groups;
// The number of digits of 0 ... 9999 without leading zeros (0 has one).
extern const std::array<std::uint8_t, 10000> decimal_lengths;

namespace decimal_detail {

// All four digits of a group below 10000.
inline char* put_group(char* at, std::uint32_t value) {
    std::memcpy(at, decimal_groups.data() + 4 * value, 4);
    return at + 4;
}

// The leading group, without leading zeros. Copies four bytes whatever the
// length: the ones past the end come from the next group in the table,
// which always exists, as only 1000..9999 use all four. The length comes
// from a table too, as a pin line has several of these.
inline char* put_head(char* at, std::uint32_t value) {
    const unsigned digits = decimal_lengths[value];
    std::memcpy(at, decimal_groups.data() + 4 * value + 4 - digits, 4);
    return at + digits;
}

}  // namespace decimal_detail

// Writes `value` in decimal at `at` ("-" for negatives, no padding) and
// returns the end. Digits go out in groups of four from a table, since pin
// lines are mostly numbers; the bytes past the returned end are left for
// the caller to overwrite. Inline, as a pin line holds several.
inline char* write_decimal(char* at, std::int32_t value) {
    using namespace decimal_detail;
    std::uint32_t rest = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *at++ = '-';
        rest = 0u - rest;
    }
    if (rest < 10000) return put_head(at, rest);
    if (rest < 100000000) return put_group(put_head(at, rest / 10000), rest % 10000);
    at = put_head(at, rest / 100000000);
    rest %= 100000000;
    return put_group(put_group(at, rest / 10000), rest % 10000);
}

}  // namespace pinwright
