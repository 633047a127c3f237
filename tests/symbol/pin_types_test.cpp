#include <gtest/gtest.h>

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
        run_settings settings;
        settings.type = layout;
        settings.pins = static_cast<int>(names.size());
        const std::optional<symbol> plain = build_symbol(settings, names);
        settings.auto_types = true;
        const std::optional<symbol> typed = build_symbol(settings, names);
        ASSERT_TRUE(plain && typed);
        std::string letters;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const pin_placement a = plain->pins[i].at;
            const pin_placement b = typed->pins[i].at;
            EXPECT_EQ(std::tie(a.x, a.y, a.orientation), std::tie(b.x, b.y, b.orientation));
            EXPECT_EQ(plain->pins[i].type, 'P');
            letters += typed->pins[i].type;
        }
        EXPECT_EQ(letters, "WWBwPUU");
    }
}

}  // namespace
}  // namespace pinwright
