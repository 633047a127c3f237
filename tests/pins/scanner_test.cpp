#include <gtest/gtest.h>

#include "support.h"

#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "pins/scanner.h"

namespace pinwright {
namespace {

struct match_case {
    std::vector<std::string_view> args;  // position 0 is the invocation name
    std::string_view text;
    int expected;
};

void PrintTo(const match_case& c, std::ostream* os) { *os << testing::command_line(c.args); }

class match_rule : public ::testing::TestWithParam<match_case> {};

// The first position the rule compares that holds `text`, ignoring case;
// 0 for none, or for the invocation name.
int first_compared(std::string_view text, arguments args) {
    int found = -1;
    for_each_compared(args, options_with_values(), [&](int i) {
        if (found < 0 && equals_ignore_case(args[i], text)) found = i;
    });
    return found < 0 ? 0 : found;
}

TEST_P(match_rule, finds_the_first_position_the_rule_allows) {
    const match_case& c = GetParam();
    EXPECT_EQ(first_compared(c.text, c.args), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    cases, match_rule,
    ::testing::Values(
        match_case{{"pinwright", "a", "--quiet"}, "--quiet", 2},
        match_case{{"pinwright", "--QUIET"}, "--quiet", 1},
        match_case{{"pinwright", "a", "b"}, "--quiet", 0},
        // The value of --name is never an option...
        match_case{{"pinwright", "--name", "--quiet", "a"}, "--quiet", 0},
        // ...and a name of --type steps over the argument after it too.
        match_case{{"pinwright", "--name", "--type", "QUAD", "a"}, "--type", 0},
        match_case{{"pinwright", "--name", "--type", "QUAD", "a"}, "QUAD", 0},
        match_case{{"pinwright", "--name", "--type", "QUAD", "a"}, "a", 4},
        match_case{{"pinwright", "--type", "--help"}, "--help", 0},
        match_case{{"pinwright", "--type", "x", "--help"}, "--help", 3},
        match_case{{"pinwright", "--library", "--help"}, "--help", 0},
        // The chain goes on: --name, then --type, then --library.
        match_case{{"pinwright", "--name", "--type", "--library", "x", "a"}, "x", 0},
        match_case{{"pinwright", "--name", "--type", "--library", "x", "a"}, "a", 5},
        match_case{{"pinwright", "--type", "--library", "x", "a"}, "a", 4},
        // ...and ends with --pins.
        match_case{{"pinwright", "--library", "--pins", "t.csv", "--pins"}, "--pins", 4},
        match_case{{"pinwright", "--pins", "--quiet", "--quiet"}, "--quiet", 3},
        // A hit on the invocation name reads as not found.
        match_case{{"1", "a", "1"}, "1", 0},
        // A trailing --name has nothing to step over.
        match_case{{"pinwright", "a", "--name"}, "--name", 2},
        match_case{{"pinwright", "a", "--name"}, "b", 0}));

TEST(equals_ignore_case, folds_ascii_letters_only) {
    EXPECT_TRUE(equals_ignore_case("--Auto_Pin_Type", "--auto_pin_type"));
    EXPECT_FALSE(equals_ignore_case("--quiet", "--quiet "));
    EXPECT_FALSE(equals_ignore_case("\xC3\xA9", "\xC3\x89"));  // é / É stay distinct
    EXPECT_FALSE(equals_ignore_case("[", "{"));                // '[' + 32 is '{'
}

// The scanning rule step by step, with its own case folding: the oracle the
// one-pass lookups are held to.
bool plain_equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The chain of steps is the option table's options with a value, in order.
int plain_match(std::string_view text, const std::vector<std::string_view>& args) {
    const int argc = static_cast<int>(args.size());
    int i = 0;
    while (i < argc) {
        if (plain_equal(args[i], text)) return i;
        for (const option& o : option_table())
            if (o.takes_value && i < argc && plain_equal(args[i], o.word)) i = i + 1;
        i = i + 1;
    }
    return 0;
}

TEST(option_table, chains_the_options_with_a_value_in_table_order) {
    std::vector<std::string_view> chain;
    for (const option& o : option_table())
        if (o.takes_value) chain.push_back(o.word);
    const std::vector<std::string_view> known = {"--name", "--type", "--library", "--pins"};
    ASSERT_GE(chain.size(), known.size());
    EXPECT_EQ(std::vector<std::string_view>(chain.begin(), chain.begin() + 4), known);
}

TEST(one_pass_lookups, agree_with_the_plain_rule_on_generated_vectors) {
    // Options, numbers with and without leading zeros or signs, and values
    // of --name and --type that look like numbers or options.
    const std::vector<std::string_view> pool = {
        "1",      "2",       "3",     "4",  "5", "01", "10", "12", "--name", "--NAME", "--type",
        "--Type", "--quiet", "--QUIET", "a", "b", "",   "-1", "+2", " 3",    "4294967297",
        "99999999999", "--help", "--auto_pin_type", "--library", "--LIBRARY", "--version", "--pins", "--Pins"};
    std::mt19937 random(20261218);
    for (int round = 0; round < 5000; ++round) {
        std::vector<std::string_view> args;
        const int argc = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < argc; ++i) args.push_back(pool[random() % pool.size()]);
        const int count = static_cast<int>(random() % 13);
        SCOPED_TRACE(::testing::Message() << "round " << round);

        const std::vector<int> numbers = number_positions(args, options_with_values(), count);
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(count) + 1);
        for (int n = 1; n <= count; ++n)
            ASSERT_EQ(numbers[static_cast<std::size_t>(n)], plain_match(std::to_string(n), args))
                << "number " << n;

        const found_options found = find_options(args);
        for (const option& o : option_table()) {
            ASSERT_EQ(found.at(o.word), plain_match(o.word, args)) << o.word;
            ASSERT_EQ(first_compared(o.word, args), plain_match(o.word, args)) << o.word;
        }
    }
}

}  // namespace
}  // namespace pinwright
