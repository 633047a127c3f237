#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "symbol/pin_types.h"

namespace pinwright {
namespace {

TEST(classify_pin, knows_supply_and_signal_names_whole_and_ignoring_case) {
    const std::pair<std::string_view, char> table[] = {
        {"VCC", 'W'},      {"gnd", 'W'},    {"Vdd", 'W'},     {"vddflash", 'W'},
        {"VSS", 'W'},      {"AGND", 'W'},   {"DGND", 'W'},    {"VREF", 'W'},
        {"ADVREF", 'W'},   {"VDDIN", 'W'},  {"VDDCORE", 'W'}, {"VDDIO", 'W'},
        {"VDDPLL", 'W'},   {"VDDOUT", 'w'}, {"vddout", 'w'},  {"PLLRC", 'P'},
        {"pllrc", 'P'},    {"DDM", 'B'},    {"ddp", 'B'},     {"VCC1", 'U'},
        {"PA0", 'U'},      {"GND2", 'U'},   {"VDD_3V3", 'U'}, {" VCC", 'U'},
        {"VCC ", 'U'},     {"", 'U'},       {"VC", 'U'},      {"DD", 'U'},
        {"\xC3\xA9gnd", 'U'},  // UTF-8 bytes never fold into ASCII
        {"GND\xC0", 'U'},
    };
    for (auto [name, letter] : table) EXPECT_EQ(classify_pin(name, true), letter) << name;
}

TEST(classify_pin, makes_every_pin_passive_without_auto_types) {
    for (std::string_view name : {"VCC", "PLLRC", "VDDOUT", "DDM", "PA0", ""})
        EXPECT_EQ(classify_pin(name, false), 'P') << name;
}

}  // namespace
}  // namespace pinwright
