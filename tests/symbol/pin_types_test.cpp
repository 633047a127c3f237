#include <gtest/gtest.h>

#include "support.h"

#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "symbol/pin_types.h"
#include "symbol/symbol.h"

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

TEST(auto_types, change_letters_but_never_positions) {
    const std::vector<std::string_view> names{"VCC", "gnd", "DDP", "VDDOUT", "PLLRC", "PA0", "x"};
    for (symbol_layout layout : {symbol_layout::DIL, symbol_layout::QUAD, symbol_layout::LINE}) {
        const testing::pins_in_order plain_pins("output", layout, names);
        const testing::pins_in_order typed_pins("output", layout, names, true);
        const symbol plain = testing::symbol_of(plain_pins);
        const symbol typed = testing::symbol_of(typed_pins);
        std::string letters;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const symbol_pin& a = plain.pins[i];
            const symbol_pin& b = typed.pins[i];
            EXPECT_EQ(std::tie(a.at.x, a.at.y, a.orientation), std::tie(b.at.x, b.at.y, b.orientation));
            EXPECT_EQ(plain.pins[i].type, 'P');
            letters += typed.pins[i].type;
        }
        EXPECT_EQ(letters, "WWBwPUU");
    }
}

}  // namespace
}  // namespace pinwright
