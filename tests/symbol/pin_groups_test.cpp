// Pin names read as a datasheet groups them.
#include "symbol/pin_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pinwright {
namespace {

struct group_case {
    std::string_view name;
    group_kind kind;
    std::string_view key;
    std::uint64_t number;
    std::string_view rest;
};

void PrintTo(const group_case& c, std::ostream* os) { *os << c.name; }

class groups : public ::testing::TestWithParam<group_case> {};

TEST_P(groups, come_from_the_shown_name) {
    const group_case& c = GetParam();
    const pin_group g = group_of(c.name);
    EXPECT_EQ(g.kind, c.kind);
    EXPECT_EQ(g.key, c.key);
    EXPECT_EQ(g.number, c.number);
    EXPECT_EQ(g.rest, c.rest);
}

constexpr auto named = group_kind::named;
constexpr auto numbered = group_kind::numbered;
constexpr auto bank = group_kind::bank;

INSTANTIATE_TEST_SUITE_P(
    names, groups,
    ::testing::Values(
        group_case{"PA0", numbered, "PA", 0, ""}, group_case{"PC13", numbered, "PC", 13, ""},
        group_case{"D7", numbered, "D", 7, ""}, group_case{"GP5", numbered, "GP", 5, ""},
        // A port and a pin by a dot or an underscore: numbered by the pin.
        group_case{"P0.12", numbered, "P0.", 12, ""},
        group_case{"PIO1_3", numbered, "PIO1_", 3, ""},
        // Not a port and a pin: more after the second number, nothing after
        // the mark, or a mark before the first number.
        group_case{"P1.2X", numbered, "P", 1, ".2X"}, group_case{"GP1_", numbered, "GP", 1, "_"},
        group_case{"A_B1.2", numbered, "A_B", 1, ".2"},
        // A bank's pins by the name's first number, the rest ordering pairs.
        group_case{"IO_L1P_T0_34", bank, "34", 1, "P_T0_34"},
        group_case{"MGTPTXN2_216", bank, "216", 2, "_216"},
        group_case{"ADC_IN10", numbered, "ADC_IN", 10, ""},
        group_case{"VDD_1", numbered, "VDD_", 1, ""},
        group_case{"SPI1_MOSI", numbered, "SPI", 1, "_MOSI"},
        // The port part of a name of several functions gives the group, else
        // the first part.
        group_case{"XTAL1/PB6", numbered, "PB", 6, ""},
        group_case{"~{RESET}/PC6", numbered, "PC", 6, ""},
        group_case{"SDA/SCL2", named, "SDA", 0, ""},
        group_case{"~{CS2}", numbered, "CS", 2, ""}, group_case{"~CS2", numbered, "CS", 2, ""},
        group_case{"SCL", named, "SCL", 0, ""}, group_case{"D+", named, "D+", 0, ""},
        group_case{"3V3", named, "3V3", 0, ""}, group_case{"~", named, "", 0, ""},
        group_case{"VREF+2", named, "VREF+2", 0, ""},
        group_case{"D9999999999999999999", numbered, "D", 9999999999999999999u, ""},
        group_case{"D18446744073709551615", numbered, "D", UINT64_MAX, ""},
        group_case{"D99999999999999999999999", numbered, "D", UINT64_MAX, ""}));

// group_of's shortcut for letters and then digits against the general
// reading, on names at each edge of that shape: markup, "/", "_", ".", the
// banks' prefixes, 19 and 20 digits, case, bytes next to the letters' and
// digits' ranges and beyond ASCII.
TEST(groups, of_the_common_shape_read_as_the_general_path_does) {
    const std::string_view heads[] = {"",  "~",   "~{", "D",  "pa",       "IO",
                                      "io", "MGT", "P0", "@", "\xC3\xA9Z"};
    const std::string_view digits[] = {"",
                                       "0",
                                       "10",
                                       "9999999999999999999",
                                       "18446744073709551615",
                                       "18446744073709551616",
                                       "00000000000000000001"};
    const std::string_view tails[] = {"",   "}", "/",  "/PB6", "_", "_34", ".",
                                      ".2", "x", "x1", "`",  ":",    "~", "\xC3\xA9"};
    for (const std::string_view head : heads)
        for (const std::string_view number : digits)
            for (const std::string_view tail : tails) {
                const std::string name = std::string(head) + std::string(number) + std::string(tail);
                const pin_group fast = group_of(name), general = general_group_of(name);
                EXPECT_EQ(fast.kind, general.kind) << name;
                EXPECT_EQ(fast.key, general.key) << name;
                EXPECT_EQ(fast.number, general.number) << name;
                EXPECT_EQ(fast.rest, general.rest) << name;
            }
}

TEST(groups, order_by_number_then_the_rest_with_p_before_n) {
    EXPECT_LT(compare_in_group(group_of("PA2"), group_of("PA10")), 0);
    EXPECT_GT(compare_in_group(group_of("PA10"), group_of("PA2")), 0);
    EXPECT_LT(compare_in_group(group_of("IO_L1P_T0_34"), group_of("IO_L1N_T0_34")), 0);
    EXPECT_LT(compare_in_group(group_of("IO_L1N_T0_34"), group_of("IO_L2P_T0_34")), 0);
    EXPECT_LT(compare_in_group(group_of("SPI1_MISO"), group_of("SPI1_MOSI")), 0);
    EXPECT_EQ(compare_in_group(group_of("PA2"), group_of("~{PA2}")), 0);
    EXPECT_LT(natural_compare("VDD2", "vdd10"), 0);
    EXPECT_EQ(natural_compare("PA007", "pa7"), 0);
    EXPECT_GT(natural_compare("VDDA", "VDD"), 0);
}

}  // namespace
}  // namespace pinwright
