#include <gtest/gtest.h>

#include "support.h"

#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "pins/pin_list.h"

namespace pinwright {
namespace {

struct pin_list_case {
    std::vector<std::string_view> args;  // after the invocation name
    int start;
    std::vector<std::string_view> names;
};

void PrintTo(const pin_list_case& c, std::ostream* os) { *os << testing::command_line(c.args); }

class accepted_pin_list : public ::testing::TestWithParam<pin_list_case> {};

TEST_P(accepted_pin_list, names_every_pin_in_order) {
    const pin_list_case& c = GetParam();
    std::vector<std::string_view> args{"pinwright"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    pin_list list;
    const auto rejection = read_pin_list(args, c.start, options_with_values(), list);
    ASSERT_FALSE(rejection) << rejection->reason;
    std::vector<std::string_view> names, numbers, expected_numbers;
    for (const pin_request& pin : list.pins) {
        names.push_back(pin.name);
        numbers.push_back(pin.number);
    }
    EXPECT_EQ(names, c.names);
    std::vector<std::string> decimal;
    for (std::size_t i = 1; i <= c.names.size(); ++i) decimal.push_back(std::to_string(i));
    EXPECT_EQ(std::vector<std::string>(numbers.begin(), numbers.end()), decimal);
}

INSTANTIATE_TEST_SUITE_P(
    cases, accepted_pin_list,
    ::testing::Values(
        pin_list_case{{"pin1", "pin2", "pin3"}, 1, {"pin1", "pin2", "pin3"}},
        pin_list_case{{"3", "pin3", "2", "pin2", "1", "pin1", "4", "pin4", "5", "pin5", "6", "pin6"},
                      1, {"pin1", "pin2", "pin3", "pin4", "pin5", "pin6"}},
        // A first argument reading as 0 leaves the list in order.
        pin_list_case{{"0", "a", "1", "b"}, 1, {"0", "a", "1", "b"}},
        pin_list_case{{"+0", "a"}, 1, {"+0", "a"}},
        pin_list_case{{"0x1", "a"}, 1, {"0x1", "a"}},
        // The search knows no roles: pin 2 is found at the name of pin 1.
        pin_list_case{{"1", "2", "2", "1"}, 1, {"2", "2"}},
        // The device name is stepped over, so pin 1 is the later "1".
        pin_list_case{{"--name", "1", "1", "x"}, 3, {"x"}},
        // Empty names are allowed; the writer marks them.
        pin_list_case{{"a", "", "b"}, 1, {"a", "", "b"}},
        pin_list_case{{"1", ""}, 1, {""}},
        // Any UTF-8, to U+10FFFF.
        pin_list_case{{"\xC2\xB5" "A", "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF"}, 1,
                      {"\xC2\xB5" "A", "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF"}}));

struct rejected_case {
    std::vector<std::string_view> args;
    std::string_view message;
};

void PrintTo(const rejected_case& c, std::ostream* os) { *os << testing::command_line(c.args); }

class rejected_pin_list : public ::testing::TestWithParam<rejected_case> {};

TEST_P(rejected_pin_list, says_why) {
    const rejected_case& c = GetParam();
    std::vector<std::string_view> args{"pinwright"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    pin_list list;
    const auto rejection = read_pin_list(args, 1, options_with_values(), list);
    ASSERT_TRUE(rejection);
    EXPECT_EQ(rejection->reason, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    cases, rejected_pin_list,
    ::testing::Values(
        rejected_case{{}, "no pins declared... use --help to get options"},
        rejected_case{{"1", "a", "2"}, "Not all pins declared.."},
        rejected_case{{"1", "a", "5", "b"}, "Cannot find pin number: 2\nAborting..."},
        rejected_case{{"01", "a", "2", "b"}, "Cannot find pin number: 1\nAborting..."},
        // A number standing last has no name to give.
        rejected_case{{"1", "a", "b", "2"}, "Cannot find pin number: 2\nAborting..."},
        // Any first argument atoi reads as nonzero makes a numbered list, however
        // long its digit run; in order these would all be accepted.
        rejected_case{{"99999999999999999999", "a"}, "Cannot find pin number: 1\nAborting..."},
        rejected_case{{"4294967296", "a"}, "Cannot find pin number: 1\nAborting..."},
        rejected_case{{"74HC00"}, "Not all pins declared.."},
        rejected_case{{" \t-2", "a", "b"}, "Not all pins declared.."},
        rejected_case{{"a", "b c", "d e"}, "Pin name cannot contain white space: \"b c\""},
        rejected_case{{"VCC\r"}, "Pin name cannot contain white space: \"VCC\r\""},
        // RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF,
        // no sequence cut short; the white-space check comes first.
        rejected_case{{"A\xb5"}, "Pin name must be UTF-8 text: \"A\\xB5\""},
        rejected_case{{"ok", "\xE0\x80\xAF"}, "Pin name must be UTF-8 text: \"\\xE0\\x80\\xAF\""},
        rejected_case{{"\xED\xA0\x80"}, "Pin name must be UTF-8 text: \"\\xED\\xA0\\x80\""},
        rejected_case{{"\xF4\x90\x80\x80"}, "Pin name must be UTF-8 text: \"\\xF4\\x90\\x80\\x80\""},
        rejected_case{{"\xE2\x82"}, "Pin name must be UTF-8 text: \"\\xE2\\x82\""},
        rejected_case{{"1", "\xE2\x82\xAC\xF0\x9F\x98\x80\x80"},
                      "Pin name must be UTF-8 text: \"\xE2\x82\xAC\xF0\x9F\x98\x80\\x80\""},
        rejected_case{{"a\xb5 b"}, "Pin name cannot contain white space: \"a\xb5 b\""},
        // KiCad reads "q\x7F" back as "q"; no control byte is typed in a schematic.
        rejected_case{{"ok", "q\x7F"}, "Pin name cannot contain \"\\x7F\": \"q\\x7F\""},
        rejected_case{{"\x1B[1m"}, "Pin name cannot contain \"\\x1B\": \"\\x1B[1m\""},
        // Pins are checked in number order, each right after it is found.
        rejected_case{{"2", "x y", "1", "a\tb"}, "Pin name cannot contain white space: \"a\tb\""},
        rejected_case{{"1", "a b", "3", "c"}, "Pin name cannot contain white space: \"a b\""},
        rejected_case{{"1", "a", "3", "b c"}, "Cannot find pin number: 2\nAborting..."}));

// The numbers of pins in order come from an odometer copied out whole; each
// is still the decimal text of its place, past every new leading digit.
TEST(pins_in_order, are_numbered_with_their_places_in_decimal) {
    std::vector<std::string_view> args{"pinwright"};
    args.insert(args.end(), 10001, "a");
    pin_list list;
    ASSERT_FALSE(read_pin_list(args, 1, options_with_values(), list));
    ASSERT_EQ(list.pins.size(), 10001u);
    for (std::size_t i = 0; i < list.pins.size(); ++i)
        ASSERT_EQ(list.pins[i].number, std::to_string(i + 1));
}

TEST(reads_as_nonzero, reads_like_atoi_without_its_overflow) {
    for (std::string_view yes : {"1", "74HC00", "-3", "+7", " \n\t12", "0001", "00000000000000000009",
                                 "18446744073709551616"})
        EXPECT_TRUE(reads_as_nonzero(yes)) << yes;
    for (std::string_view no : {"", "0", "000", "-0", "+", "pin1", "x1", "- 1", "++1", "0x10"})
        EXPECT_FALSE(reads_as_nonzero(no)) << no;
}

TEST(max_name_strlen_in_pin_list, is_the_longest_argument_but_at_least_four) {
    const std::vector<std::string_view> short_names{"pinwright", "a", "bc", ""};
    const std::vector<std::string_view> long_names{"pinwright", "a", "VERY_LONG_NAME", "b"};
    pin_list list;
    ASSERT_FALSE(read_pin_list(short_names, 1, options_with_values(), list));
    EXPECT_EQ(list.max_name_strlen, 4);
    ASSERT_FALSE(read_pin_list(long_names, 1, options_with_values(), list));
    EXPECT_EQ(list.max_name_strlen, 14);
}

TEST(max_name_strlen_in_pin_list, counts_number_arguments_of_a_numbered_list) {
    std::vector<std::string_view> args{"pinwright", "123456", "a", "1", "b"};
    pin_list list;
    // Pin 2 is missing, but the longest argument was measured first.
    ASSERT_TRUE(read_pin_list(args, 1, options_with_values(), list));
    EXPECT_EQ(list.max_name_strlen, 6);
}

}  // namespace
}  // namespace pinwright
