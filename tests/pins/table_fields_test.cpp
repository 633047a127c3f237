// A table line's fields: the split of the common line held to the general
// split it stands for.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pins/table_fields.h"

namespace pinwright {
namespace {

// Each field as its place in the line and its size, then the error.
std::vector<std::string> fields_of(const fields& f, const char* line) {
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < f.count; ++i)
        seen.push_back(std::to_string(f.field[i].data() - line) + "+" +
                       std::to_string(f.field[i].size()));
    seen.push_back(std::string(f.error));
    return seen;
}

// Every line of up to 6 bytes of separators, padding, quotes and text, and
// longer ones drawn from them, whose separators fall anywhere in a word and
// which hold up to more fields than a line can; each followed by bytes that
// would end a field if read as the line's.
TEST(splitting_a_common_line, finds_what_the_general_split_finds) {
    const std::string bytes = ",\t \"a";
    std::vector<std::string> lines{""};
    for (std::size_t i = 0; lines[i].size() < 6; ++i)
        for (char c : bytes) lines.push_back(lines[i] + c);
    std::mt19937 random(27);
    for (int n = 0; n < 20000; ++n) {
        std::string line(random() % 40, 'a');
        for (char& c : line)
            if (random() % 3 == 0) c = bytes[random() % bytes.size()];
        lines.push_back(line);
    }
    std::size_t plain = 0;
    for (char separator : {',', '\t'}) {
        for (const std::string& line : lines) {
            const std::string rest = line + ",\t \"a,,,";
            fields fast;
            if (!split_plain(rest, line.size(), separator, fast)) continue;
            ++plain;
            std::string bytes_split = line;
            fields general;
            split(bytes_split, separator, general);
            ASSERT_EQ(fields_of(fast, rest.data()), fields_of(general, bytes_split.data()))
                << ::testing::PrintToString(line) << " at " << ::testing::PrintToString(separator);
        }
    }
    // Most lines hold a quote or padding; the rest are split here.
    EXPECT_GT(plain, 10000u);
}

TEST(splitting_a_common_line, leaves_a_line_near_the_tables_end_to_the_general_split) {
    fields f;
    EXPECT_TRUE(split_plain("1,a,b\n123456", 5, ',', f));
    EXPECT_EQ(f.count, 3u);
    EXPECT_FALSE(split_plain("1,a,b\n12345", 5, ',', f));
    EXPECT_FALSE(split_plain("1,a,b", 5, ',', f));
}

}  // namespace
}  // namespace pinwright
