/*
 * Checks where the symbol geometry puts bodies, fields and pins for the DIL, QUAD and LINE
 * layouts. Table cases pass through make_symbol into one parameterised test that compares the
 * result with written-out numbers. A sweep over pin counts then tests rules that hold without a
 * table: pins end one pin length outside their edge, share no point and follow a counter-clockwise
 * walk. The last test probes the largest body accepted. Coordinates are in mils with y growing
 * upwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "symbol/geometry.h"
#include "symbol/symbol.h"

namespace pinwright {
namespace {

// The number counts from 1, and x, y is the outer end of the pin. The orientation is the direction
// from there to the body, so 'R' belongs to a pin on the left edge and 'U' to one on the bottom.
struct expected_pin {
    int number;
    std::int32_t x, y;
    char orientation;
};

// The expected list may name just some of the pins, as hundred_pins does with four of its 100. The
// label is a view and needs text that outlives the tests, such as a string literal.
struct layout_case {
    std::string_view label;
    symbol_layout layout;
    int pins;
    unsigned max_name_strlen;
    std::int32_t width, height, length;
    point reference;
    point name;
    char name_orientation;
    std::vector<expected_pin> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// layout_case. Failures then show the label instead of raw bytes.
void PrintTo(const layout_case& c, std::ostream* os) { *os << c.label; }

// The symbol keeps views of its pins and their texts, so `given` and these
// have to outlive it.
symbol make_symbol(symbol_layout layout, int pins, unsigned max_name_strlen,
                   std::vector<pin_request>& given) {
    // Static, because the symbol still views these strings after this function returns. They run
    // from 1 to 1000, so a request for more than 1000 pins would index past the end.
    static const std::vector<std::string> numbers = [] {
        std::vector<std::string> all;
        for (int i = 1; i <= 1000; ++i) all.push_back(std::to_string(i));
        return all;
    }();
    given.clear();
    for (int i = 0; i < pins; ++i) given.push_back({numbers[static_cast<std::size_t>(i)], "p"});
    symbol sym;
    // A true result means an error. The check does not stop the function, so the caller gets a
    // symbol even after a failure.
    EXPECT_FALSE(build_symbol({"output", layout, given, false, max_name_strlen}, sym));
    return sym;
}

// Doubling the far corner gives the full width only for a body centred on the origin, which the
// table test checks through the start corner.
std::int32_t body_width(const symbol& sym) { return 2 * sym.units.at(0).body.end.x; }
std::int32_t body_height(const symbol& sym) { return 2 * sym.units.at(0).body.end.y; }

class layout_table : public ::testing::TestWithParam<layout_case> {};

TEST_P(layout_table, sizes_the_body_and_places_fields_and_pins) {
    const layout_case& c = GetParam();
    std::vector<pin_request> given;
    const symbol sym = make_symbol(c.layout, c.pins, c.max_name_strlen, given);
    EXPECT_EQ(body_width(sym), c.width);
    EXPECT_EQ(body_height(sym), c.height);
    EXPECT_EQ(sym.units[0].body.start.x, -c.width / 2);
    EXPECT_EQ(sym.units[0].body.start.y, -c.height / 2);
    EXPECT_EQ(sym.reference.at.x, c.reference.x);
    EXPECT_EQ(sym.reference.at.y, c.reference.y);
    EXPECT_EQ(sym.value.at.x, c.name.x);
    EXPECT_EQ(sym.value.at.y, c.name.y);
    EXPECT_EQ(sym.value.vertical ? 'V' : 'H', c.name_orientation);
    // The loop below indexes pins by number, so a wrong count has to end the test here.
    ASSERT_EQ(sym.pins.size(), static_cast<std::size_t>(c.pins));
    EXPECT_EQ(sym.pin_length, c.length);
    for (const expected_pin& e : c.expected) {
        const symbol_pin pin = sym.pins[static_cast<std::size_t>(e.number - 1)];
        EXPECT_EQ(sym.requested[static_cast<std::size_t>(e.number - 1)].number,
                  std::to_string(e.number));
        EXPECT_EQ(pin.at.x, e.x) << "pin " << e.number;
        EXPECT_EQ(pin.at.y, e.y) << "pin " << e.number;
        EXPECT_EQ(pin.orientation, e.orientation) << "pin " << e.number;
    }
}

// The label becomes part of the test name, so it may hold just letters, digits and underscores and
// must be unique within its instantiation.
std::string label_of(const ::testing::TestParamInfo<layout_case>& info) {
    return std::string(info.param.label);
}

constexpr auto DIL = symbol_layout::DIL;
constexpr auto QUAD = symbol_layout::QUAD;
constexpr auto LINE = symbol_layout::LINE;

// Pins go down the left column and up the right, 100 apart, at half the width plus the pin length:
// 400 + 300 = 700. Seven pins split into 3 and 4; the columns start at 125 and -125, so the extra
// pin on the right ends at 175. A name length of 14 needs 100 * 14 + 300 = 1700, rounded up to a
// width of 1800.
INSTANTIATE_TEST_SUITE_P(
    dil, layout_table,
    ::testing::Values(
        layout_case{"six_pins", DIL, 6, 4, 800, 400, 300, {-340, 460}, {0, 0}, 'V',
                    {{1, -700, 100, 'R'}, {2, -700, 0, 'R'}, {3, -700, -100, 'R'},
                     {4, 700, -100, 'L'}, {5, 700, 0, 'L'}, {6, 700, 100, 'L'}}},
        layout_case{"one_pin_goes_right", DIL, 1, 4, 800, 200, 300, {-340, 460}, {0, 0}, 'V',
                    {{1, 700, 25, 'L'}}},
        layout_case{"odd_count_off_grid", DIL, 7, 4, 800, 400, 300, {-340, 460}, {0, 0}, 'V',
                    {{1, -700, 125, 'R'}, {2, -700, 25, 'R'}, {3, -700, -75, 'R'},
                     {4, 700, -125, 'L'}, {5, 700, -25, 'L'}, {6, 700, 75, 'L'},
                     {7, 700, 175, 'L'}}},
        layout_case{"eight_pins_exact_multiple", DIL, 8, 4, 800, 400, 300, {-340, 460}, {0, 0},
                    'V', {{1, -700, 150, 'R'}, {8, 700, 150, 'L'}}},
        layout_case{"ten_pins_longer", DIL, 10, 4, 800, 600, 350, {-340, 460}, {0, 0}, 'V',
                    {{1, -750, 200, 'R'}, {10, 750, 200, 'L'}}},
        layout_case{"hundred_pins", DIL, 100, 4, 800, 5000, 400, {-340, 460}, {0, 0}, 'V',
                    {{1, -800, 2450, 'R'}, {50, -800, -2450, 'R'}, {51, 800, -2450, 'L'},
                     {100, 800, 2450, 'L'}}},
        layout_case{"long_name", DIL, 2, 14, 1800, 200, 300, {-840, 960}, {0, 0}, 'V',
                    {{1, -1200, 0, 'R'}, {2, 1200, 0, 'L'}}}),
    label_of);

// The sides fill in the order left, bottom, right, top. The rows fit a running count of n * k / 4,
// rounded down, after side k: five pins give 1, 2, 3, 5, so the top holds two. Their offset fits
// 500 / 8 cut to 62, less half a pitch of 50, which is 12, and pin 5 lies a pitch further at -88.
// Three pins give 37 - 50 = -13, hence 13 there.
INSTANTIATE_TEST_SUITE_P(
    quad, layout_table,
    ::testing::Values(
        layout_case{"one_pin_on_top", QUAD, 1, 4, 800, 800, 300, {-340, 460}, {0, 0}, 'H',
                    {{1, -38, 700, 'D'}}},
        layout_case{"two_pins", QUAD, 2, 4, 800, 800, 300, {-340, 460}, {0, 0}, 'H',
                    {{1, 25, -700, 'U'}, {2, -25, 700, 'D'}}},
        layout_case{"three_pins", QUAD, 3, 4, 800, 800, 300, {-340, 460}, {0, 0}, 'H',
                    {{1, 13, -700, 'U'}, {2, 700, 13, 'L'}, {3, -13, 700, 'D'}}},
        layout_case{"five_pins_truncate_toward_zero", QUAD, 5, 4, 800, 800, 300, {-340, 460},
                    {0, 0}, 'H',
                    {{1, -700, 12, 'R'}, {2, -12, -700, 'U'}, {3, 700, -12, 'L'},
                     {4, 12, 700, 'D'}, {5, -88, 700, 'D'}}},
        layout_case{"eight_pins", QUAD, 8, 4, 800, 800, 300, {-340, 460}, {0, 0}, 'H',
                    {{1, -700, 50, 'R'}, {2, -700, -50, 'R'}, {3, -50, -700, 'U'},
                     {4, 50, -700, 'U'}, {5, 700, -50, 'L'}, {6, 700, 50, 'L'},
                     {7, 50, 700, 'D'}, {8, -50, 700, 'D'}}},
        layout_case{"twelve_pins", QUAD, 12, 4, 1000, 1000, 350, {-440, 560}, {0, 0}, 'H',
                    {{1, -850, 100, 'R'}, {2, -850, 0, 'R'}, {3, -850, -100, 'R'},
                     {4, -100, -850, 'U'}, {5, 0, -850, 'U'}, {6, 100, -850, 'U'},
                     {7, 850, -100, 'L'}, {8, 850, 0, 'L'}, {9, 850, 100, 'L'},
                     {10, 100, 850, 'D'}, {11, 0, 850, 'D'}, {12, -100, 850, 'D'}}}),
    label_of);

// Pins run left to right along the bottom edge, centred on x = 0. The pin count sets the width,
// 700 rounded up to 800 for seven pins, while the name length sets the height: 15 gives 1000,
// which moves the pins to -(500 + 300) = -800.
INSTANTIATE_TEST_SUITE_P(
    line, layout_table,
    ::testing::Values(
        layout_case{"one_pin", LINE, 1, 4, 200, 400, 300, {220, 0}, {0, 260}, 'H',
                    {{1, 0, -500, 'U'}}},
        layout_case{"four_pins", LINE, 4, 4, 400, 400, 300, {320, 0}, {0, 260}, 'H',
                    {{1, -150, -500, 'U'}, {2, -50, -500, 'U'}, {3, 50, -500, 'U'},
                     {4, 150, -500, 'U'}}},
        layout_case{"seven_pins", LINE, 7, 4, 800, 400, 300, {520, 0}, {0, 260}, 'H',
                    {{1, -300, -500, 'U'}, {4, 0, -500, 'U'}, {7, 300, -500, 'U'}}},
        layout_case{"six_pins", LINE, 6, 6, 600, 400, 300, {420, 0}, {0, 260}, 'H',
                    {{1, -250, -500, 'U'}, {6, 250, -500, 'U'}}},
        layout_case{"long_name", LINE, 2, 15, 200, 1000, 300, {220, 0}, {0, 560}, 'H',
                    {{1, -50, -800, 'U'}, {2, 50, -800, 'U'}}}),
    label_of);

TEST(pin_length, grows_with_the_pin_count) {
    const std::pair<int, int> table[] = {{1, 300}, {9, 300}, {10, 350}, {99, 350},
                                         {100, 400}, {100000, 400}};
    for (auto [pins, length] : table) EXPECT_EQ(pin_length(pins), length) << pins;
}

TEST(round_up_200, leaves_multiples_alone) {
    const std::pair<int, int> table[] = {{50, 200}, {199, 200}, {200, 200}, {201, 400},
                                         {400, 400}, {660, 800}, {5000, 5000}};
    for (auto [value, rounded] : table) EXPECT_EQ(round_up_200(value), rounded) << value;
}

// Position of a connection point on a counter-clockwise walk round the body
// that starts at the top of the left edge.
std::int64_t walk_position(const symbol& sym, const symbol_pin& pin) {
    // The lengths of the edges already passed are added to the distance along the current one.
    // With w = h = 800, an 'R' pin at y = 50 gives 400 - 50 = 350 and a 'U' pin at x = -50 gives
    // 800 + 400 - 50 = 1150.
    const std::int64_t w = body_width(sym), h = body_height(sym);
    switch (pin.orientation) {
    case 'R': return h / 2 - pin.at.y;
    case 'U': return h + w / 2 + pin.at.x;
    case 'L': return h + w + h / 2 + pin.at.y;
    default: return 2 * h + w + w / 2 - pin.at.x;
    }
}

TEST(every_layout, puts_each_pin_a_pin_length_outside_its_edge_in_order) {
    for (symbol_layout layout : {DIL, QUAD, LINE}) {
        for (unsigned x : {4u, 9u, 31u}) {
            for (int n = 1; n <= 260; ++n) {
                std::vector<pin_request> given;
                const symbol sym = make_symbol(layout, n, x, given);
                const std::int32_t half_w = body_width(sym) / 2, half_h = body_height(sym) / 2;
                const std::int32_t length = sym.pin_length;
                std::set<std::pair<std::int32_t, std::int32_t>> points;
                // A pin right at the start of the walk has position 0, so -1 lets it count as in
                // order.
                std::int64_t previous = -1;
                for (std::size_t i = 0; i < sym.pins.size(); ++i) {
                    const symbol_pin& pin = sym.pins[i];
                    SCOPED_TRACE(::testing::Message() << "layout " << static_cast<int>(layout)
                                                      << ", " << n << " pins, pin " << sym.requested[i].number);
                    const std::int32_t px = pin.at.x, py = pin.at.y;
                    switch (pin.orientation) {
                    case 'R': EXPECT_EQ(px, -half_w - length); break;
                    case 'L': EXPECT_EQ(px, half_w + length); break;
                    case 'U': EXPECT_EQ(py, -half_h - length); break;
                    case 'D': EXPECT_EQ(py, half_h + length); break;
                    default: ADD_FAILURE() << "orientation " << pin.orientation;
                    }
                    if (pin.orientation == 'R' || pin.orientation == 'L') {
                        EXPECT_LE(py, half_h);
                        EXPECT_GE(py, -half_h);
                    } else {
                        EXPECT_LE(px, half_w);
                        EXPECT_GE(px, -half_w);
                    }
                    EXPECT_TRUE(points.insert({px, py}).second) << "shared connection point";
                    const std::int64_t position = walk_position(sym, pin);
                    EXPECT_GT(position, previous) << "out of order";
                    previous = position;
                }
                // Stopping at the first failing symbol keeps one mistake from being repeated for
                // up to 2340 of them.
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
}

// Half the larger side plus the pin length may reach 5,978,290 mils, the
// farthest KiCad reads back unchanged, and no farther.
TEST(size_body, accepts_the_largest_body_kicad_holds_and_refuses_one_more) {
    // DIL: 50 per pin high; 239112 pins give 11955600, half of it plus 400.
    constexpr std::int64_t tallest = 239112;
    // Half of 11955600 plus 400 is 5978200, within the limit. One more pin needs 11955650, which
    // rounds up to 11955800 and reaches 5978300, past it.
    const auto body = size_body(DIL, tallest, 6);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->body_height, 11955600);
    pin_placement first;
    dil_layout.place_pin(*body, 1, first);
    EXPECT_EQ(first.y, 5977750);
    EXPECT_FALSE(size_body(DIL, tallest + 1, 6));

    // 100 per byte wide: 119555 bytes give 11955800, half of it plus 300.
    EXPECT_TRUE(size_body(DIL, 2, 119555));
    EXPECT_FALSE(size_body(DIL, 2, 119556));
    // LINE: 100 per pin wide, pins 400 long from 100 pins on.
    EXPECT_TRUE(size_body(LINE, 119556, 4));
    EXPECT_FALSE(size_body(LINE, 119557, 4));
    // The sizes asked for here exceed 32 bits, and in the last call even 50 times the count
    // overflows 64 bits. A product that wrapped round could pass for a small body.
    EXPECT_FALSE(size_body(QUAD, 1, std::numeric_limits<unsigned>::max()));
    EXPECT_FALSE(size_body(QUAD, std::numeric_limits<std::int32_t>::max(), 4));
    EXPECT_FALSE(size_body(DIL, std::numeric_limits<std::int64_t>::max() / 2, 4));
    // BLOCK has no package geometry to size.
    EXPECT_FALSE(size_body(symbol_layout::BLOCK, 6, 4));
}

}  // namespace
}  // namespace pinwright
