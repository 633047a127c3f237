/*
 * Builds symbols by the library-convention geometry and checks them in two ways: klc_breaches has
 * to come back empty, and chosen coordinates have to equal numbers worked out by hand. DIL, QUAD
 * and LINE are swept over pin counts and name lengths and then fixed at a few sizes, while BLOCK
 * is tried by pin name and type and then with mixed pins. Many cases go through klc_part, which
 * turns a list of names into a finished symbol; the others fill a pins_in_order themselves. Names
 * travel as string views, so the strings behind them have to outlive the request and the symbol.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support.h"
#include "symbol/klc_rules.h"
#include "symbol/symbol.h"

namespace pinwright {
namespace {

using testing::edge_of;
using testing::klc_breaches;
using testing::pins_in_order;
using testing::symbol_of;

constexpr auto DIL = symbol_layout::DIL;
constexpr auto QUAD = symbol_layout::QUAD;
constexpr auto LINE = symbol_layout::LINE;
constexpr auto BLOCK = symbol_layout::BLOCK;

// Pin names of 1 to `longest` characters, varied from pin to pin, some with
// overbar markers and characters of several bytes.
std::vector<std::string> varied_names(int pins, int longest, int offset) {
    // "µ" and "Ω" take two bytes each in UTF-8, so a name's byte count and its character count
    // differ, and "~" is the overbar marker. Starting at piece i gives neighbouring pins different
    // names.
    static const std::string_view pieces[] = {"A", "µ", "~", "Ω", "Z", "7"};
    std::vector<std::string> names;
    for (int i = 0; i < pins; ++i) {
        // Lengths run from 1 to longest. The step of 7 shares no factor with 3 or 20, so the
        // lengths a test asks for all turn up before one repeats: with longest 20 and offset 1,
        // pins 0 to 3 get 2, 9, 16 and 3 characters.
        const int characters = 1 + (i * 7 + offset) % longest;
        std::string name;
        for (int c = 0; c < characters; ++c) name += pieces[static_cast<std::size_t>(c + i) % 6];
        // A lone "~" is how KiCad writes an empty name, so it is swapped for a name with a
        // character to draw.
        if (name == "~") name = "X";
        if (name.find_first_not_of('~') == std::string::npos) name += 'X';
        names.push_back(name);
    }
    return names;
}

// A symbol in the --klc geometry with the texts it points into.
struct klc_part {
    // Members are initialised in the order they are declared, whatever this list says: names
    // first, then the views into it, then the request made from the views. Moving a field below
    // would build one from another that does not exist yet.
    klc_part(symbol_layout layout, std::vector<std::string> pin_names,
             const std::vector<char>& types = {})
        : names(std::move(pin_names)),
          views(names.begin(), names.end()),
          given("part", layout, views, false, types) {
        // The constructor of pins_in_order takes no such flag, so it is set on the request here,
        // before symbol_of computes the geometry from it.
        given.request.klc = true;
        sym = symbol_of(given);
    }
    // Owns the characters that views refers to. A copied klc_part would have views into the
    // original's names, so the tests build each one in place and keep it while they read sym.
    std::vector<std::string> names;
    std::vector<std::string_view> views;
    pins_in_order given;
    symbol sym;
};

// The range of 1 to 200 pins crosses from 99 to 100, where the pin length changes. The pin count
// also serves as the name offset, so the long names fall on other pins from one symbol to the
// next.
TEST(klc_geometry, package_layouts_keep_every_rule) {
    for (symbol_layout layout : {DIL, QUAD, LINE}) {
        for (int longest : {1, 3, 20}) {
            for (int n = 1; n <= 200; ++n) {
                const klc_part part(layout, varied_names(n, longest, n));
                const std::string breaches = klc_breaches(part.sym);
                ASSERT_EQ(breaches, "") << "layout " << static_cast<int>(layout) << ", " << n
                                        << " pins, names up to " << longest;
            }
        }
    }
}

// A pin's expected connection point. The orientation is the way from that point towards the body,
// so 'R' is a pin on the left edge and 'U' one on the bottom edge; y grows upwards.
struct placed {
    int number;
    std::int32_t x, y;
    char orientation;
};

// One symbol and its expected size. The pins listed are a sample, mostly the ends of rows, since a
// row's ends and its even step settle the pins between them.
struct klc_case {
    std::string_view label;
    symbol_layout layout;
    std::vector<std::string> names;
    std::int32_t half_width, half_height, length;
    std::vector<placed> pins;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// klc_case; without it a failure would print the struct in a generic form.
void PrintTo(const klc_case& c, std::ostream* os) { *os << c.label; }

class klc_layouts : public ::testing::TestWithParam<klc_case> {};

// The package order and edges stay; rows are centred, an even one half a
// step up or left, and the extra pin of an odd DIL count goes right.
TEST_P(klc_layouts, keep_package_order_on_the_grid) {
    const klc_case& c = GetParam();
    const klc_part part(c.layout, c.names);
    const symbol& sym = part.sym;
    // The body is centred on the origin, so its end corner, upper right, is half the width and
    // half the height.
    EXPECT_EQ(sym.units.at(0).body.end.x, c.half_width);
    EXPECT_EQ(sym.units.at(0).body.end.y, c.half_height);
    EXPECT_EQ(sym.pin_length, c.length);
    for (const placed& p : c.pins) {
        // Pins are stored in package order and numbers count from 1. A table row naming a pin the
        // symbol lacks makes at() throw, which fails the test instead of reading past the end.
        const symbol_pin& pin = sym.pins.at(static_cast<std::size_t>(p.number - 1));
        EXPECT_EQ(pin.at.x, p.x) << "pin " << p.number;
        EXPECT_EQ(pin.at.y, p.y) << "pin " << p.number;
        EXPECT_EQ(pin.orientation, p.orientation) << "pin " << p.number;
    }
}

// Gives n pins the same name; a pin's number comes from its position in the list, not from the
// text.
std::vector<std::string> numbered(int n, std::string name = "ab") {
    return std::vector<std::string>(static_cast<std::size_t>(n), name);
}

// In dil_seven three pins go left and four right. The right row is even and so sits half a step
// up, at 200, 100, 0 and -100, which puts pin 7 at 200 and pin 4 at -100. The corner is 100 beyond
// the topmost pin, hence a half height of 300, and a half width of 200 plus a pin of 100 gives x =
// 300. Labels become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    cases, klc_layouts,
    ::testing::Values(
        // Names of 2 reach 120 in: 2 * 120 + 100 across, 200 on the grid.
        klc_case{"dil_seven", DIL, numbered(7), 200, 300, 100,
                 {{1, -300, 100, 'R'}, {3, -300, -100, 'R'}, {4, 300, -100, 'L'},
                  {7, 300, 200, 'L'}}},
        // The name keeps 100 from the far edge.
        klc_case{"dil_one_goes_right", DIL, numbered(1), 200, 100, 100, {{1, 300, 0, 'L'}}},
        // 100 pins: numbers of 3 characters, pins 150 long, edges half a step off.
        klc_case{"dil_hundred", DIL, numbered(100), 250, 2650, 150,
                 {{1, -400, 2500, 'R'}, {50, -400, -2400, 'R'}, {51, 400, -2400, 'L'},
                  {100, 400, 2500, 'L'}}},
        klc_case{"quad_five", QUAD, numbered(5), 200, 200, 100,
                 {{1, -300, 0, 'R'}, {2, 0, -300, 'U'}, {3, 300, 0, 'L'}, {4, 0, 300, 'D'},
                  {5, -100, 300, 'D'}}},
        klc_case{"line_four", LINE, numbered(4), 300, 200, 100,
                 {{1, -200, -300, 'U'}, {2, -100, -300, 'U'}, {4, 100, -300, 'U'}}}),
    [](const auto& info) { return std::string(info.param.label); });

// The counts lie on both sides of the points where the longest number gains a digit: two digits
// give 100, three give 150 and four give 200. All pins share that length, so pin 1 grows along
// with pin 100.
TEST(klc_geometry, one_pin_length_by_the_longest_number) {
    const std::pair<int, std::int32_t> table[] = {{99, 100}, {100, 150}, {999, 150}, {1000, 200}};
    for (auto [pins, length] : table) {
        const klc_part part(DIL, numbered(pins, "p"));
        EXPECT_EQ(part.sym.pin_length, length) << pins;
    }
}

// A row is as deep as its widest name, whatever the names of more bytes
// and fewer characters before or after it.
TEST(klc_geometry, sizes_a_row_by_its_widest_name_in_characters) {
    // In the first two rows "µµµµµ" has ten bytes but five characters, so sizing by bytes would
    // let it win over the six of "ABCDEF". In the third, "~A~B~C~D~E" is ten bytes that show five
    // characters.
    const std::vector<std::string> rows[] = {{"µµµµµ", "ABCDEF"},
                                             {"ABCDEF", "µµµµµ"},
                                             {"~{AB}", "~{ABC}", "ABCDEF", "~A~B~C~D~E"},
                                             {"µΩµΩµΩµ", "ABCDE", "ABCDEF"}};
    for (const std::vector<std::string>& names : rows) {
        // Typed as inputs, the pins all stand on the left edge and their names form one row. Only
        // the width is compared, as the height depends on how many pins there are.
        const klc_part row(BLOCK, names, std::vector<char>(names.size(), 'I'));
        const klc_part widest(BLOCK, {"ABCDEF"}, {'I'});
        EXPECT_EQ(row.sym.units[0].body.end.x, widest.sym.units[0].body.end.x)
            << ::testing::PrintToString(names);
    }
}

TEST(klc_geometry, fields_stand_clear_of_the_pins_on_the_top_and_bottom_edges) {
    // Two pins on each side leave the top and bottom edges free, so the fields are centred at x =
    // 0, with the value 50 above the body and the reference 75 above that.
    const klc_part dil_part(DIL, numbered(4));
    const symbol& dil = dil_part.sym;
    EXPECT_EQ(dil.reference.at.x, 0);
    EXPECT_EQ(dil.reference.at.y, dil.units[0].body.end.y + 125);
    EXPECT_EQ(dil.value.at.y, dil.units[0].body.end.y + 50);
    EXPECT_EQ(dil.value.justify, 'C');
    EXPECT_FALSE(dil.value.vertical);
    EXPECT_EQ(dil.footprint.at.y, -dil.units[0].body.end.y - 50);
    EXPECT_FALSE(dil.footprint.visible);

    // QUAD of 8: top pins at x = 0 and -100, bottom ones at -100 and 0.
    const klc_part quad_part(QUAD, numbered(8));
    // Pins now occupy the middle of both edges. The upper fields move to x = -200, left of the pin
    // at -100, and are right-justified so that their text runs away from the pins; the footprint
    // goes to 50, right of the pin at 0, and runs the other way.
    const symbol& quad = quad_part.sym;
    EXPECT_EQ(quad.reference.at.x, -200);
    EXPECT_EQ(quad.reference.justify, 'R');
    EXPECT_EQ(quad.value.at.x, -200);
    EXPECT_EQ(quad.footprint.at.x, 50);
    EXPECT_EQ(quad.footprint.justify, 'L');
    EXPECT_EQ(quad.datasheet.at.x, 0);
    EXPECT_EQ(quad.datasheet.at.y, 0);
}

TEST(klc_geometry, refuses_a_symbol_beyond_kicads_reach) {
    std::vector<std::string> names = numbered(1);
    names[0] = std::string(240000, 'W');
    const std::vector<std::string_view> views(names.begin(), names.end());
    pins_in_order given("part", BLOCK, views);
    symbol sym;
    // build_symbol returns a failure on refusal and nothing on success, so it is called directly
    // here, and the value is asserted before its reason is read.
    const std::optional<failure> refused = build_symbol(given.request, sym);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason, "Symbol too large: its coordinates would not fit the library format");
    // The element of views still has the old length of 240000, so the accepted case takes a new
    // view of the shortened string.
    names[0].resize(100000);
    pins_in_order fits("part", BLOCK, {names[0]});
    EXPECT_FALSE(build_symbol(fits.request, sym));
}

// The functional layout's rules by name and type, one pin at a time beside
// an input and two outputs, so that a shared pin's side is plain: the left.
struct block_case {
    std::string_view name;
    char type;  // as a table gives it, 0 for none
    char edge;  // 'L', 'R', 'T', 'B', or 'I' hidden inside
    // The type the finished pin carries. A type that was given is kept; without one the pin
    // becomes 'P', or 'N' when its name says it is unconnected.
    char written_type;
};

void PrintTo(const block_case& c, std::ostream* os) { *os << c.name << '/' << c.type; }

class block_rules : public ::testing::TestWithParam<block_case> {};

TEST_P(block_rules, put_each_pin_on_its_edge) {
    const block_case& c = GetParam();
    const std::vector<std::string_view> names{"IN", std::string_view(c.name), "OUT", "OUT2"};
    pins_in_order given("part", BLOCK, names, false, {'I', c.type, 'O', 'O'});
    const symbol sym = symbol_of(given);
    const symbol_pin& pin = sym.pins.at(1);
    EXPECT_EQ(pin.type, c.written_type);
    // 'I' is this table's own mark, not an answer of edge_of. A hidden pin has no edge, so its
    // height is held strictly between the body's bottom and top instead.
    if (c.edge == 'I') {
        EXPECT_FALSE(pin.visible);
        EXPECT_EQ(pin.orientation, 'U');
        EXPECT_LT(pin.at.y, sym.units[0].body.end.y);
        EXPECT_GT(pin.at.y, sym.units[0].body.start.y);
    } else {
        EXPECT_TRUE(pin.visible);
        EXPECT_EQ(edge_of(pin), c.edge);
    }
    EXPECT_EQ(klc_breaches(sym), "");
}

// Many rows come in pairs that differ in one thing, to show whether name or type decides. "VSSQ"
// goes to the bottom as 'W' but left as 'I', while "gnd" goes to the bottom even as an input; "EP"
// counts as a ground but "EPX" does not; "VREF" is kept off the top edge where "REFX" goes. Tests
// are named by index because pin names repeat and hold characters a test name may not.
INSTANTIATE_TEST_SUITE_P(
    cases, block_rules,
    ::testing::Values(block_case{"NC", 0, 'I', 'N'}, block_case{"dnc", 0, 'I', 'N'},
                      block_case{"n.c.", 0, 'I', 'N'}, block_case{"NC", 'P', 'L', 'P'},
                      block_case{"SPARE", 'N', 'I', 'N'}, block_case{"gnd", 'I', 'B', 'I'},
                      block_case{"GND_PAD", 0, 'B', 'P'}, block_case{"VSS1", 'W', 'B', 'W'},
                      block_case{"V-", 0, 'B', 'P'}, block_case{"GNDX", 0, 'B', 'P'},
                      block_case{"GND", 'W', 'B', 'W'}, block_case{"GND", 'w', 'B', 'w'},
                      block_case{"GNDIO", 'W', 'B', 'W'}, block_case{"RF_GND", 'W', 'B', 'W'},
                      block_case{"DGND_1", 'W', 'B', 'W'}, block_case{"VSSQ", 'W', 'B', 'W'},
                      block_case{"VSSQ", 'I', 'L', 'I'}, block_case{"AVEE", 'W', 'B', 'W'},
                      block_case{"0V", 'W', 'B', 'W'}, block_case{"VNEG", 'W', 'B', 'W'},
                      block_case{"COM", 'W', 'B', 'W'}, block_case{"-VS", 'W', 'B', 'W'},
                      block_case{"VH-", 'W', 'B', 'W'}, block_case{"EP", 'W', 'B', 'W'},
                      block_case{"EPAD1", 'W', 'B', 'W'}, block_case{"SLUG_2", 'W', 'B', 'W'},
                      block_case{"EP", 'P', 'L', 'P'}, block_case{"EPX", 'W', 'T', 'W'},
                      // A supply's name typed otherwise is no longer sent up.
                      block_case{"vcc3v3", 0, 'L', 'P'}, block_case{"VDD_1", 'O', 'R', 'O'},
                      block_case{"V+", 0, 'L', 'P'}, block_case{"VDDX", 0, 'L', 'P'},
                      block_case{"VIN", 'W', 'T', 'W'}, block_case{"VREF", 'W', 'L', 'W'},
                      block_case{"VREF-", 'W', 'L', 'W'}, block_case{"REF", 'W', 'L', 'W'},
                      block_case{"REFIN2", 'W', 'L', 'W'}, block_case{"VCAP_1", 'W', 'L', 'W'},
                      block_case{"VCOM", 'W', 'L', 'W'}, block_case{"REFX", 'W', 'T', 'W'},
                      block_case{"VDD_CORE_CAP", 'w', 'R', 'w'},
                      block_case{"A", 'I', 'L', 'I'}, block_case{"A", 'T', 'R', 'T'},
                      block_case{"A", 'C', 'R', 'C'}, block_case{"A", 'E', 'R', 'E'},
                      block_case{"A", 'w', 'R', 'w'}, block_case{"A", 'B', 'L', 'B'},
                      block_case{"A", 'U', 'L', 'U'}),
    [](const auto& info) { return "pin" + std::to_string(info.index); });

TEST(block_layout, stacks_repeated_supply_pins_and_hides_unconnected_ones_off_the_grid_points) {
    // With an input, as a unit of only supplies and grounds is drawn down
    // its sides without stacks.
    const std::vector<std::string_view> names{"GND", "VCC", "GND", "VCC", "NC",
                                              "NC",  "VCC", "GND", "IN"};
    // By index, 0 and 2 are supply-typed GND, 1, 3 and 6 are VCC, 4 and 5 are untyped NC, 7 is a
    // passive GND and 8 is the input.
    pins_in_order given("part", BLOCK, names, false, {'W', 'W', 'W', 'W', 0, 0, 'W', 'P', 'I'});
    const symbol sym = symbol_of(given);
    const auto at = [&](std::size_t i) { return std::pair(sym.pins[i].at.x, sym.pins[i].at.y); };
    EXPECT_EQ(at(2), at(0));
    EXPECT_EQ(at(3), at(1));
    EXPECT_EQ(at(6), at(1));
    EXPECT_TRUE(sym.pins[0].visible && sym.pins[1].visible && sym.pins[7].visible);
    // Two visible pins may not share a point, so the first pin of a stack is drawn and the later
    // ones are hidden beneath it and turned passive.
    for (std::size_t i : {2u, 3u, 6u}) {
        EXPECT_FALSE(sym.pins[i].visible) << i;
        EXPECT_EQ(sym.pins[i].type, 'P') << i;
    }
    // A passive GND takes its own place beside the stack of another type.
    EXPECT_NE(at(7), at(0));
    // Equal heights mean that both grounds stand on the bottom edge, side by side.
    EXPECT_EQ(sym.pins[7].at.y, sym.pins[0].at.y);
    // KiCad joins pins that meet at one point, so the two unconnected pins must lie apart even
    // though they are hidden.
    EXPECT_NE(at(4), at(5));
    EXPECT_EQ(klc_breaches(sym), "");
}

TEST(block_layout, keeps_every_rule_for_any_mix_of_pins) {
    static const std::string_view pool[] = {"GND", "VCC", "NC", "VDD_IO", "AGND", "PA0",
                                            "~RESET", "SDA", "GND_PAD", "VERY_LONG_SIGNAL_N"};
    static const char types[] = {'I', 'O', 'B', 'P', 'W', 'w', 'T', 'N', 'U', 0};
    for (int n = 1; n <= 200; ++n) {
        std::vector<std::string> names;
        std::vector<char> given;
        for (int i = 0; i < n; ++i) {
            // Names step by 7 and types by 3 through lists of ten, so both lists are used in full
            // while the pairing shifts; over the sweep each name meets five different types.
            names.emplace_back(pool[static_cast<std::size_t>(i * 7 + n) % 10]);
            // A fifth of the names get their index appended and so differ from the rest, while the
            // others repeat and can form stacks.
            if ((i + n) % 5 == 0) names.back() += std::to_string(i);
            given.push_back(types[static_cast<std::size_t>(i * 3 + n) % 10]);
        }
        const klc_part part(BLOCK, names, given);
        ASSERT_EQ(klc_breaches(part.sym), "") << n << " pins";
    }
}

}  // namespace
}  // namespace pinwright
