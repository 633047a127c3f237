// Symbols of several units from pin tables, drawn by the BLOCK layout: each
// unit is a block of its own, centred on the origin, with its own grouping
// and stacking; a side the table gives wins over the rules; the fields stand
// with the first unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pins/pin_table.h"
#include "library/kicad_sym.h"
#include "support.h"
#include "symbol/klc_rules.h"
#include "symbol/symbol.h"

namespace pinwright {
namespace {

using testing::edge_of;
using testing::read_file;

using testing::draw;
using testing::drawn_table;

// Unit k (from 0) as a symbol of its own, as a schematic shows it: with the
// symbol's one set of fields; its pins as asked for in `given`.
struct lone_unit {
    std::vector<pin_request> given;
    symbol sym;
};

void unit_alone(const symbol& sym, std::size_t k, lone_unit& alone) {
    alone.sym = sym;
    alone.sym.units = {sym.units[k]};
    alone.sym.pins.clear();
    for (std::size_t i = 0; i < sym.pins.size(); ++i) {
        if (sym.requested[i].unit != k + 1) continue;
        alone.given.push_back(sym.requested[i]);
        alone.sym.pins.push_back(sym.pins[i]);
    }
    alone.sym.requested = alone.given;
}

// "number:edge" for each visible pin of a unit, in order.
std::string edges(const symbol& sym, std::uint16_t unit) {
    std::string text;
    for (std::size_t i = 0; i < sym.pins.size(); ++i)
        if (sym.requested[i].unit == unit && sym.pins[i].visible)
            text += std::string(sym.requested[i].number) + ':' + edge_of(sym.pins[i]) + ' ';
    return text;
}

struct real_part {
    std::string_view file;  // from the source folder
    std::vector<std::string_view> units;
    std::size_t pins;
};

void PrintTo(const real_part& p, std::ostream* os) { *os << p.file; }

class real_parts_of_units : public ::testing::TestWithParam<real_part> {};

// Every unit of a real part breaks no KiCad Library Convention on its own.
TEST_P(real_parts_of_units, break_no_kicad_library_convention_unit_by_unit) {
    const real_part& part = GetParam();
    drawn_table drawn;
    draw(read_file(PINWRIGHT_SOURCE_DIR "/" + std::string(part.file)), drawn);
    ASSERT_TRUE(drawn.sym);
    const symbol& sym = *drawn.sym;
    ASSERT_EQ(sym.pins.size(), part.pins);
    ASSERT_EQ(sym.units.size(), std::max<std::size_t>(1, part.units.size()));
    for (std::size_t k = 0; k < sym.units.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "unit " << k + 1);
        if (!part.units.empty()) {
            EXPECT_EQ(sym.units[k].name, part.units[k]);
        }
        lone_unit alone;
        unit_alone(sym, k, alone);
        EXPECT_EQ(testing::klc_breaches(alone.sym, sym.pin_length), "");
    }
    // The fields stand above the tallest unit.
    std::int32_t top = 0;
    for (const symbol_unit& unit : sym.units) top = std::max(top, unit.body.end.y);
    EXPECT_EQ(sym.value.at.y, top + 50);
}

INSTANTIATE_TEST_SUITE_P(
    parts, real_parts_of_units,
    ::testing::Values(
        real_part{"doc/lm358.csv", {"A", "B", "power"}, 8},
        real_part{"doc/74hc00.csv", {"A", "B", "C", "D", "power"}, 14},
        real_part{"doc/tps62130.csv", {}, 17},
        real_part{"tests/data/parts/stm32f407vgt.csv",
                  {"PE", "power", "PC", "system", "PA", "PB", "PD"}, 100},
        real_part{"tests/data/parts/xc7a35t_csg324.csv",
                  {"bank35", "power", "bank16", "bank15", "bank0", "bank34", "bank14"}, 324}),
    [](const auto& info) {
        std::string name(info.param.file.substr(info.param.file.rfind('/') + 1));
        return name.substr(0, name.find('.'));
    });

// Each pin of a unit, in the symbol's order, as "x,y,orientation,type,visible".
std::vector<std::string> drawn_pins(const symbol& sym, std::uint16_t unit) {
    std::vector<std::string> pins;
    for (std::size_t i = 0; i < sym.pins.size(); ++i) {
        if (sym.requested[i].unit != unit) continue;
        const symbol_pin& pin = sym.pins[i];
        pins.push_back(std::to_string(pin.at.x) + ',' + std::to_string(pin.at.y) + ',' +
                       pin.orientation + ',' + pin.type + (pin.visible ? ",shown" : ",hidden"));
    }
    return pins;
}

bool unit_by_unit(const pin_list& list) {
    return std::is_sorted(list.pins.begin(), list.pins.end(),
                          [](const pin_request& a, const pin_request& b) { return a.unit < b.unit; });
}

// BLOCK takes the pins of a table that gives them unit by unit as runs of
// the symbol's pins, and those of one whose units interleave through a list
// of each unit's: the same units of the same pins, each unit's in the same
// order, come out alike either way. Decimal numbers go in number order, so
// the pins given unit by unit are numbered again; text ones keep theirs.
TEST(units, are_drawn_alike_given_unit_by_unit_or_interleaved) {
    for (const std::string part : {"stm32f407vgt", "xc7a35t_csg324"}) {
        SCOPED_TRACE(part);
        drawn_table interleaved;
        draw(read_file(PINWRIGHT_SOURCE_DIR "/tests/data/parts/" + part + ".csv"), interleaved);
        ASSERT_TRUE(interleaved.sym);
        const pin_list& list = interleaved.list;
        ASSERT_FALSE(unit_by_unit(list));
        const bool decimal = std::all_of(list.pins.begin(), list.pins.end(), [](const pin_request& pin) {
            return decimal_value(pin.number) != 0;
        });
        std::string table = "number,name,type,unit\n";
        int number = 0;
        for (std::uint16_t unit = 1; unit <= list.units.size(); ++unit)
            for (const pin_request& pin : list.pins)
                if (pin.unit == unit)
                    table += (decimal ? std::to_string(++number) : std::string(pin.number)) + ',' +
                             std::string(pin.name) + ',' + std::string(type_word(pin.type)) + ',' +
                             std::string(list.units[unit - 1u]) + '\n';
        drawn_table grouped;
        draw(table, grouped);
        ASSERT_TRUE(grouped.sym);
        ASSERT_TRUE(unit_by_unit(grouped.list));
        ASSERT_EQ(grouped.list.units, list.units);
        for (std::uint16_t unit = 1; unit <= list.units.size(); ++unit) {
            EXPECT_EQ(drawn_pins(*grouped.sym, unit), drawn_pins(*interleaved.sym, unit)) << unit;
            const rectangle& a = grouped.sym->units[unit - 1u].body;
            const rectangle& b = interleaved.sym->units[unit - 1u].body;
            EXPECT_TRUE(a.start.x == b.start.x && a.start.y == b.start.y && a.end.x == b.end.x &&
                        a.end.y == b.end.y)
                << unit;
        }
        EXPECT_EQ(grouped.sym->reference.at.x, interleaved.sym->reference.at.x);
        EXPECT_EQ(grouped.sym->footprint.at.x, interleaved.sym->footprint.at.x);
    }
}

TEST(units, each_group_and_stack_by_themselves) {
    drawn_table drawn;
    // Two units of the same pins: each stacks its own VCC pins and splits
    // its own shared pins.
    draw("number,name,type,unit\n1,VCC,power_in,a\n2,VCC,power_in,a\n3,P,passive,a\n"
         "4,Q,passive,a\n5,VCC,power_in,b\n6,IN,input,b\n7,P,passive,b\n",
         drawn);
    ASSERT_TRUE(drawn.sym);
    const symbol& sym = *drawn.sym;
    EXPECT_EQ(edges(sym, 1), "1:T 3:R 4:L ");
    EXPECT_EQ(edges(sym, 2), "5:T 6:L 7:R ");
    EXPECT_FALSE(sym.pins[1].visible);
    EXPECT_EQ(sym.pins[1].at.x, sym.pins[0].at.x);
    for (const symbol_unit& unit : sym.units) {
        EXPECT_EQ(unit.body.start.x, -unit.body.end.x);
        EXPECT_EQ(unit.body.start.y, -unit.body.end.y);
    }
}

// KiCad draws the one set of fields with every unit: they keep clear of
// each body, the tallest too when it is not the last.
TEST(units, keep_their_fields_clear_of_every_body) {
    drawn_table drawn;
    draw("number,name,type,unit\n1,A,input,tall\n2,B,input,tall\n3,C,input,tall\n"
         "4,D,input,tall\n5,E,input,tall\n6,F,input,tall\n7,X,input,short\n",
         drawn);
    ASSERT_TRUE(drawn.sym);
    const symbol& sym = *drawn.sym;
    ASSERT_EQ(sym.units.size(), 2u);
    ASSERT_GT(sym.units[0].body.end.y, sym.units[1].body.end.y);
    for (const symbol_unit& unit : sym.units) {
        SCOPED_TRACE(unit.name);
        // A field's text stands half its height either side of its point.
        EXPECT_GT(sym.reference.at.y - 25, unit.body.end.y);
        EXPECT_GT(sym.value.at.y - 25, unit.body.end.y);
        EXPECT_LT(sym.footprint.at.y + 25, unit.body.start.y);
    }
}

// The reference and value stand left of the leftmost pin on a top edge of
// any unit, the footprint right of the rightmost on a bottom edge: held here
// to every visible pin, where the drawing takes a row's end pins alone.
TEST(units, put_the_fields_beside_the_outermost_top_and_bottom_pins_of_all) {
    // The outermost in the first unit or the second, and a ground pin kept
    // a place apart from the rest of its row.
    const std::string_view tables[] = {
        "number,name,type,side,unit\n1,D0,input,top,a\n2,D1,input,top,a\n3,CLK,input,top,a\n"
        "4,X,output,bottom,a\n5,Y,output,,a\n6,P0,input,top,b\n7,Q0,input,bottom,b\n"
        "8,Q1,input,bottom,b\n9,R0,input,bottom,b\n10,GND,power_in,,b\n11,Z,input,,b\n",
        "number,name,type,side,unit\n1,P0,input,top,a\n2,GND,power_in,,a\n3,Z,input,,a\n"
        "4,D0,input,top,b\n5,D1,input,top,b\n6,D2,input,top,b\n7,CLK,input,top,b\n"
        "8,Q0,input,bottom,b\n9,Q1,input,bottom,b\n10,Q2,input,bottom,b\n11,Y,output,,b\n"};
    for (const std::string_view table : tables) {
        SCOPED_TRACE(table);
        drawn_table drawn;
        draw(table, drawn);
        ASSERT_TRUE(drawn.sym);
        const symbol& sym = *drawn.sym;
        std::optional<std::int32_t> leftmost_top, rightmost_bottom;
        for (const symbol_pin& pin : sym.pins) {
            if (!pin.visible) continue;
            const std::int32_t x = pin.at.x;
            if (edge_of(pin) == 'T') leftmost_top = std::min(leftmost_top.value_or(x), x);
            if (edge_of(pin) == 'B') rightmost_bottom = std::max(rightmost_bottom.value_or(x), x);
        }
        ASSERT_TRUE(leftmost_top && rightmost_bottom);
        EXPECT_EQ(sym.reference.at.x, *leftmost_top - 100);
        EXPECT_EQ(sym.value.at.x, *leftmost_top - 100);
        EXPECT_EQ(sym.reference.justify, 'R');
        EXPECT_EQ(sym.footprint.at.x, *rightmost_bottom + 50);
        EXPECT_EQ(sym.footprint.justify, 'L');
    }
}

TEST(units, may_not_be_beyond_kicad_each_but_may_be_together) {
    // One unit of 120,000 pins reaches past what KiCad reads back; the same
    // pins in 60 units do not.
    std::string one = "number,name,type\n", many = "number,name,type,unit\n";
    for (int i = 1; i <= 120000; ++i) {
        one += std::to_string(i) + ",p,input\n";
        many += std::to_string(i) + ",p,input,u" + std::to_string(i / 2000) + "\n";
    }
    drawn_table whole, split;
    draw(one, whole);
    draw(many, split);
    EXPECT_FALSE(whole.sym);
    ASSERT_TRUE(split.sym);
    EXPECT_EQ(split.sym->units.size(), 61u);
}

// The top and bottom edges stack their supplies apart: a VCC sent to the
// bottom is a pin of its own there, not one hidden in the top VCC's stack,
// and each edge's second VCC joins its own edge's first.
TEST(sides, stack_each_edge_by_itself) {
    drawn_table drawn;
    draw("number,name,type,side\n1,VCC,power_in,\n2,VCC,power_in,bottom\n3,A,input,\n"
         "4,VCC,power_in,top\n5,VCC,power_in,bottom\n",
         drawn);
    ASSERT_TRUE(drawn.sym);
    const symbol& sym = *drawn.sym;
    EXPECT_EQ(edges(sym, 1), "1:T 2:B 3:L ");
    const auto at = [&](std::size_t i) { return std::pair(sym.pins[i - 1].at.x, sym.pins[i - 1].at.y); };
    EXPECT_EQ(at(4), at(1));
    EXPECT_EQ(at(5), at(2));
    EXPECT_EQ(sym.pins[1].type, 'W');
}

// 2,000 pins in 20 units and ten times as many in ten times as many units:
// the time grows with the size, not its square.
TEST(units, draw_and_write_in_linear_time) {
    const auto seconds = [](int units) {
        std::string table = "number,name,type,unit\n";
        for (int i = 1; i <= units * 100; ++i)
            table += std::to_string(i) + ",P" + std::to_string(i % 100) + "," +
                     (i % 3 ? "input" : "output") + ",u" + std::to_string(i % units) + "\n";
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < (units == 20 ? 10 : 1); ++round) {
            drawn_table drawn;
            draw(table, drawn);
            EXPECT_TRUE(drawn.sym);
            text_sink out;
            write_kicad_library(out, *drawn.sym, 0);
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return took.count() / (units == 20 ? 10 : 1);
    };
    const double small = seconds(20), large = seconds(200);
    EXPECT_LT(large, 40 * small) << small << " s against " << large << " s";
}

}  // namespace
}  // namespace pinwright
