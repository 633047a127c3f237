#pragma once

#include <cstddef>
#include <cstdint>

namespace pinwright {

// Room write_decimal() needs: a sign, ten digits, and three bytes it may
// scribble past the end it returns.
inline constexpr std::size_t decimal_room = 14;

// Writes `value` in decimal at `at` ("-" for negatives, no padding) and
// returns the end. Digits go out in groups of four from a table, since pin
// lines are mostly numbers; the bytes past the returned end are left for
// the caller to overwrite.
char* write_decimal(char* at, std::int32_t value);

}  // namespace pinwright
