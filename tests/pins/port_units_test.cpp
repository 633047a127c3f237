// --units port: a large part split into a unit for each port, then one of
// the other pins, and the ways the option is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pins/port_units.h"
#include "support.h"

namespace pinwright {
namespace {

using testing::run_program;
using testing::write_file;

// unit_of counts from 1 into units. Where units is empty, the list was not split and each pin is
// expected in unit 1.
struct split_case {
    std::string label;
    std::vector<std::string_view> names;  // of pins 1, 2, ...
    std::vector<std::string_view> units;  // the units' names, in unit order
    std::vector<int> unit_of;             // each pin's unit
};

void PrintTo(const split_case& c, std::ostream* os) { *os << c.label; }

class splitting_by_port : public ::testing::TestWithParam<split_case> {};

TEST_P(splitting_by_port, gives_each_port_a_unit_in_order_then_the_rest_one) {
    const split_case& c = GetParam();
    pin_list list;
    // The pins can all carry the number 1, as the split goes by name and the units are compared by
    // place in the list. The names are views of string literals, so they outlive the list.
    for (const std::string_view name : c.names) list.pins.push_back({"1", name});
    ASSERT_FALSE(split_by_port(list));
    EXPECT_EQ(list.units, c.units);
    std::vector<int> units;
    for (const pin_request& pin : list.pins) units.push_back(pin.unit);
    EXPECT_EQ(units, c.unit_of);
}

// In the first case PE2 opens unit 1, PC14 unit 2, PH0 unit 3 and PA9/PA11 unit 4. VBAT is the
// second pin, yet it goes to unit 5 with NRST, because the unit of the other pins comes after the
// last port. PC2_C and PE3 join the units their ports already have. The unit named other is made
// only when there are both ports and other pins.
INSTANTIATE_TEST_SUITE_P(
    lists, splitting_by_port,
    ::testing::Values(
        split_case{"ports_in_the_order_they_first_appear",
                   {"PE2", "VBAT", "PC14", "PH0", "PC2_C", "PA9/PA11", "NRST", "PE3"},
                   {"PE", "PC", "PH", "PA", "other"},
                   {1, 5, 2, 3, 2, 4, 5, 1}},
        split_case{"a_port_part_of_a_name_gives_its_port",
                   {"~{RESET}/PC6", "XTAL1/PB6", "GND"},
                   {"PC", "PB", "other"},
                   {1, 2, 3}},
        split_case{"ports_of_two_numbers", {"P0.1", "PIO1_2", "P0.2"}, {"P0", "PIO1"}, {1, 2, 1}},
        split_case{"no_other_unit_when_every_pin_is_a_port", {"PA0", "PB0"}, {"PA", "PB"}, {1, 2}},
        // A bus, a bank and a supply are no ports.
        split_case{"no_port_keeps_one_unit",
                   {"D0", "IO_L1P_T0_34", "VDD1", "ADC6"},
                   {},
                   {1, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<split_case>& info) { return info.param.label; });

class units_option : public testing::scratch_folder {};

TEST_F(units_option, counts_the_units_it_makes) {
    // PA0 and PA1 share a unit, PB1 has its own and VDD goes to the unit of the other pins, which
    // makes three.
    write_file("pins.csv", "1,PA0\n2,VDD\n3,PB1\n4,PA1\n");
    const testing::run_result result =
        run_program({"--type", "BLOCK", "--units", "port", "--pins", "pins.csv"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, "\nPins: 4\nUnits: 3\nSaving library to: output.lib\n");
}

TEST_F(units_option, is_refused_where_it_cannot_split) {
    write_file("units.csv", "number,name,unit\n1,PA0,A\n");
    write_file("pins.csv", "1,PA0\n");
    // Each entry breaks one condition and keeps the others, so that the message can come from that
    // condition alone.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--units", "port", "--pins", "pins.csv"}, "--units needs --type BLOCK"},
        {{"--type", "BLOCK", "--units", "bank", "--pins", "pins.csv"},
         "unknown --units \"bank\"; it takes port"},
        {{"--type", "BLOCK", "--units", "port", "--pins", "units.csv"},
         "--units cannot be used with a unit column"},
    };
    for (const auto& [args, message] : refused) {
        const testing::run_result result = run_program(args);
        EXPECT_EQ(result.status, 1) << message;
        EXPECT_EQ(result.out, "\n" + message + "\n");
    }
    // No output.lib was started. The listing is in name order, although units.csv was written
    // first.
    EXPECT_EQ(testing::entries("."), (std::vector<std::string>{"pins.csv", "units.csv"}));
}

}  // namespace
}  // namespace pinwright
