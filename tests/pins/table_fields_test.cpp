// A table line's fields: the split of the common line held to the general
// split it stands for, alone and in the reading of whole tables.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pins/pin_table.h"
#include "pins/table_fields.h"
#include "support.h"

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

// Whole tables of lines drawn from the bytes that matter to a line's split
// and its end, read as they are and with a byte that is not UTF-8 in a
// comment, which sends every line to split(), to be checked on its own.
TEST(reading_common_lines, gives_what_the_general_split_gives) {

    std::mt19937 random(10);
    const std::vector<std::string> names = {"a", "B", "PA10", "GND_1", "x\"y", "", "\"a,b\"", " c"};
    const std::vector<std::string> types = {"input", "W", "", "open_collector", "\"W\"", "output "};
    const std::vector<std::string> odd = {",", "\t", " ", "\"", "\r", "\n", "\r\n", "#", "1"};
    std::size_t pins = 0;
    for (int n = 0; n < 3000; ++n) {
        const std::string separator = n % 3 == 0 ? "\t" : ",";
        std::string table = n % 2 == 0 ? "number,name,type\n" : "";
        for (int line = 1; line <= 12; ++line) {
            std::string text = std::to_string(line) + separator + names[random() % names.size()];
            if (random() % 4 != 0) text += separator + types[random() % types.size()];
            // A few lines get a byte that may send them to split(), or end
            // them early, or make them no pin line at all.
            if (random() % 10 == 0) text.insert(random() % (text.size() + 1), odd[random() % odd.size()]);
            table += text + (random() % 5 == 0 ? "\r\n" : "\n");
        }
        const std::vector<std::string> seen = testing::what_is_read(table + "# x\n");
        EXPECT_EQ(seen, testing::what_is_read(table + "# \xff\n")) << ::testing::PrintToString(table);
        pins += seen.size() > 1 ? seen.size() : 0;
    }
    // Some tables are refused; most lines are read.
    EXPECT_GT(pins, 10000u);
}

}  // namespace
}  // namespace pinwright
