#include "library/decimal.h"

#include <array>
#include <cstring>

namespace pinwright {

namespace {

// "0000" "0001" ... "9999", one after the other.
constexpr std::array<char, 40000> make_groups() {
    std::array<char, 40000> text{};
    for (int v = 0; v < 10000; ++v) {
        text[4 * v] = static_cast<char>('0' + v / 1000);
        text[4 * v + 1] = static_cast<char>('0' + v / 100 % 10);
        text[4 * v + 2] = static_cast<char>('0' + v / 10 % 10);
        text[4 * v + 3] = static_cast<char>('0' + v % 10);
    }
    return text;
}

constexpr std::array<char, 40000> groups = make_groups();

// All four digits of a group below 10000.
char* put_group(char* at, std::uint32_t value) {
    std::memcpy(at, groups.data() + 4 * value, 4);
    return at + 4;
}

// The leading group, without leading zeros. Copies four bytes whatever the
// length: the ones past the end come from the next group in the table,
// which always exists, as only 1000..9999 use all four.
char* put_head(char* at, std::uint32_t value) {
    const unsigned digits = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
    std::memcpy(at, groups.data() + 4 * value + 4 - digits, 4);
    return at + digits;
}

}  // namespace

char* write_decimal(char* at, std::int32_t value) {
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
