#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "library/decimal.h"

namespace pinwright {
namespace {

// write_decimal() by its tables against to_chars, on every value whose
// leading group is short or full, and on the edges where a group begins.
TEST(write_decimal, writes_what_to_chars_writes) {
    std::vector<std::int32_t> values;
    for (std::int32_t v = -10001; v <= 10001; ++v) values.push_back(v);
    for (std::int64_t edge = 10; edge <= std::numeric_limits<std::int32_t>::max(); edge *= 10)
        for (std::int64_t v : {edge - 1, edge, edge + 1, 5 * edge, -edge + 1, -edge, -edge - 1})
            values.push_back(static_cast<std::int32_t>(v));
    values.push_back(std::numeric_limits<std::int32_t>::max());
    values.push_back(std::numeric_limits<std::int32_t>::min());
    for (const std::int32_t v : values) {
        char written[decimal_room];
        char expected[16];
        const char* end = write_decimal(written, v);
        const auto [expected_end, error] = std::to_chars(expected, expected + sizeof expected, v);
        ASSERT_EQ(std::string_view(written, static_cast<std::size_t>(end - written)),
                  std::string_view(expected, static_cast<std::size_t>(expected_end - expected)))
            << v;
    }
}

}  // namespace
}  // namespace pinwright
