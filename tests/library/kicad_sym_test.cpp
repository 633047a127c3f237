#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/eeschema.h"
#include "library/kicad_dialect.h"
#include "library/kicad_sym.h"
#include "support.h"

namespace pinwright {
namespace {

using testing::read_file;
using testing::run_program;

// KiCad 6 saved each of these after importing the .lib beside it; a new
// library must be the very same text but for the generator word.
struct reference_case {
    std::string_view file;
    std::vector<std::string> args;
};

void PrintTo(const reference_case& c, std::ostream* os) { *os << c.file; }

class kicad_reference : public testing::scratch_folder,
                        public ::testing::WithParamInterface<reference_case> {};

TEST_P(kicad_reference, new_library_is_what_kicad_6_saves) {
    const reference_case& c = GetParam();
    const std::string data = PINWRIGHT_SOURCE_DIR "/tests/data/" + std::string(c.file);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--quiet", "--library", "new.kicad_sym"});
    ASSERT_EQ(run_program(args).status, 0);
    std::string expected = read_file(data + ".kicad_sym");
    const std::string editor = "(generator kicad_symbol_editor)";
    expected.replace(expected.find(editor), editor.size(), "(generator pinwright)");
    EXPECT_EQ(read_file("new.kicad_sym"), expected);

    // And the .lib it came from is what the same command line writes.
    args[2] = "new.lib";
    ASSERT_EQ(run_program(args).status, 0);
    EXPECT_EQ(read_file("new.lib"), read_file(data + ".lib"));
}

INSTANTIATE_TEST_SUITE_P(
    cases, kicad_reference,
    ::testing::Values(
        reference_case{"quad12",
                       {"--name", "c1", "--type", "QUAD", "--auto_pin_type", "p1", "~RESET", "",
                        "a~b", "VCC", "q\"x", "back\\slash", "~", "VDDOUT", "DDP", "PLLRC", "GND"}},
        reference_case{"dil7", {"--name", "c2", "a", "b", "c", "d", "e", "f", "g"}},
        reference_case{"line3", {"--name", "A:B", "--type", "LINE", "x", "y", "z"}},
        // A QFN with its exposed pad, numbered EP, from a datasheet's table.
        reference_case{"tps62130_quad",
                       {"--name", "TPS62130", "--type", "QUAD", "--pins",
                        PINWRIGHT_SOURCE_DIR "/doc/tps62130.csv"}},
        // KiCad reads footprint filters from a .lib's $FPLIST.
        // Several units, each its own block, and pin shapes.
        reference_case{"lm358_block",
                       {"--name", "LM358", "--type", "BLOCK", "--footprint",
                        "Package_SO:SOIC-8_3.9x4.9mm_P1.27mm", "--datasheet",
                        "http://www.ti.com/lit/ds/symlink/lm358.pdf", "--pins",
                        PINWRIGHT_SOURCE_DIR "/doc/lm358.csv"}},
        reference_case{"74hc00_block",
                       {"--name", "74HC00", "--type", "BLOCK", "--footprint",
                        "Package_DIP:DIP-14_W7.62mm", "--datasheet",
                        "http://www.ti.com/lit/gpn/sn74hc00", "--pins",
                        PINWRIGHT_SOURCE_DIR "/doc/74hc00.csv"}},
        reference_case{"ne555_block",
                       {"--name", "NE555", "--type", "BLOCK", "--footprint",
                        "Package_DIP:DIP-8_W7.62mm", "--datasheet",
                        "http://www.ti.com/lit/ds/symlink/ne555.pdf", "--fp_filters",
                        "DIP*W7.62mm*", "--pins",
                        PINWRIGHT_SOURCE_DIR "/tests/data/parts/ne555.csv"}},
        // Stacked supply pins: hidden, passive, at the first one's point.
        reference_case{"atmega328p_block",
                       {"--name", "ATmega328P-A", "--type", "BLOCK", "--footprint",
                        "Package_QFP:TQFP-32_7x7mm_P0.8mm", "--datasheet",
                        "http://ww1.microchip.com/downloads/en/DeviceDoc/"
                        "ATmega328_P%20AVR%20MCU%20with%20picoPower%20Technology%20Data%20Sheet%"
                        "2040001984A.pdf",
                        "--fp_filters", "TQFP*7x7mm*P0.8mm*", "--pins",
                        PINWRIGHT_SOURCE_DIR "/tests/data/parts/atmega328p.csv"}}),
    [](const auto& info) { return std::string(info.param.file); });

// Three units drawn apart, every pin shape, hidden pins and text numbers:
// KiCad 6 imported units3.lib and saved units3.kicad_sym. The pins as asked
// for go to `given`, which the symbol points into.
symbol units3(std::vector<pin_request>& given) {
    symbol s;
    s.name = "units3";
    s.reference = {"U", {0, 350}, 50};
    s.value = {"units3", {0, 250}, 50};
    s.footprint = {{}, {}, 50, false, false};
    s.datasheet = {{}, {}, 50, false, false};
    s.pin_name_offset = 20;
    s.outline_width = 10;
    s.filled = true;
    s.units = {{{{-200, -200}, {200, 200}}, "A"},
               {{{-300, -100}, {300, 100}}, "B"},
               {{{-100, -300}, {100, 300}}, "P"}};
    const auto pin = [&](std::string_view number, std::string_view name, point at, char orientation,
                         char type, pin_shape shape, std::uint16_t unit, bool visible = true) {
        given.push_back({number, name, 0, 0, shape, !visible, unit});
        s.pins.push_back({at, orientation, type, visible});
    };
    s.pin_length = 100;
    pin("3", "+", {-300, 100}, 'R', 'I', pin_shape::line, 1);
    pin("2", "-", {-300, -100}, 'R', 'I', pin_shape::inverted, 1);
    pin("1", "~", {300, 0}, 'L', 'O', pin_shape::line, 1);
    pin("10", "CLK", {-400, 0}, 'R', 'I', pin_shape::clock, 2);
    pin("A1", "EN", {400, 0}, 'L', 'I', pin_shape::inverted_clock, 2);
    pin("9", "IL", {0, 200}, 'D', 'I', pin_shape::input_low, 2);
    pin("B2", "CL", {0, -200}, 'U', 'I', pin_shape::clock_low, 2, false);
    pin("11", "OL", {-100, 200}, 'D', 'O', pin_shape::output_low, 2);
    pin("12", "F", {100, 200}, 'D', 'I', pin_shape::edge_clock_high, 2);
    pin("13", "X", {200, 200}, 'D', 'P', pin_shape::non_logic, 2);
    pin("8", "V+", {0, 400}, 'D', 'W', pin_shape::line, 3);
    pin("4", "V-", {0, -400}, 'U', 'W', pin_shape::line, 3);
    pin("EP", "V-", {0, -400}, 'U', 'P', pin_shape::line, 3, false);
    s.requested = given;
    return s;
}

TEST(kicad_units_reference, shapes_and_hidden_pins_are_what_kicad_6_saves) {
    const std::string data = PINWRIGHT_SOURCE_DIR "/tests/data/units3";
    std::vector<pin_request> given;
    const symbol sym = units3(given);
    text_sink legacy;
    write_library(legacy, sym);
    EXPECT_EQ(legacy.text(), read_file(data + ".lib"));

    std::string expected = read_file(data + ".kicad_sym");
    const std::string editor = "(generator kicad_symbol_editor)";
    expected.replace(expected.find(editor), editor.size(), "(generator pinwright)");
    text_sink kicad;
    write_kicad_library(kicad, sym, 0);
    EXPECT_EQ(kicad.text(), expected);
}

// Each pin copied from the text of a first one against each printed list
// by list: every dialect, line end and indent; shown and hidden pins in
// turn, with alternates between them; names and numbers that escape,
// convert, or are empty or "~"; coordinates of every sign, pins of every
// length.
TEST(kicad_pin_stamp, writes_what_printing_each_pin_writes) {
    std::vector<pin_request> given;
    symbol s = units3(given);
    const pin_alternate alternates[] = {{"~ALT", 'O', pin_shape::clock}, {"", 'I'}};
    std::vector<std::uint32_t> ends(s.pins.size(), 0);
    const auto pin = [&](std::string_view number, std::string_view name, point at, bool visible,
                         std::uint32_t alternates_end = 0) {
        given.push_back({number, name, 0, 0, pin_shape::line, !visible, 3});
        s.pins.push_back({at, 'L', 'B', visible});
        ends.push_back(alternates_end);
    };
    pin("5", "q\"x", {-1, 12345}, true);
    pin("", "back\\slash", {5, -2147}, false);
    pin("6\"", "", {-25, 0}, true, 2);
    pin("7", "~", {1, -1}, false, 2);
    pin("~", "a~~b~c", {84546, -84546}, true, 2);
    pin("a\\", "~{X}", {0, 10}, false, 2);
    s.requested = given;
    s.alternates = {alternates, ends};

    std::vector<std::int64_t> versions = {20250318};
    for (const kicad_dialect& d : kicad_dialects) versions.push_back(d.version);
    for (const std::int64_t version : versions) {
        for (const std::string_view indent : {"", "\t", "    "}) {
            for (const int ends : {0, 1, 2}) {
                // Lengths of three decimals (0.635) and of two (3.81), by turns.
                s.pin_length = ends == 1 ? 25 : 150;
                splice at;
                at.version = version;
                at.indent = indent;
                at.crlf = ends == 1;
                at.cr_only = ends == 2;
                at.break_before = at.break_after = true;
                text_sink stamped;
                text_sink listed;
                stamped.use_line_end(at.crlf, at.cr_only);
                listed.use_line_end(at.crlf, at.cr_only);
                write_kicad_symbol(stamped, s, at);
                write_kicad_symbol_by_list(listed, s, at);
                EXPECT_EQ(stamped.text(), listed.text())
                    << version << ", indent \"" << indent << "\", line ends " << ends;
            }
        }
    }
}

TEST(kicad_symbol_name, escapes_what_a_library_id_cannot_hold) {
    EXPECT_EQ(kicad_symbol_name("a\\b/c:d"), "a{backslash}b{slash}c{colon}d");
    EXPECT_EQ(kicad_symbol_name("n~a{b}c"), "n~a{b}c");
}

class kicad_text : public testing::scratch_folder {};

// Coordinates are mils times 0.0254 in mm, exact; quoted strings escape
// '"' and '\'; every electrical type letter has its word.
TEST_F(kicad_text, writes_millimetres_exactly_and_escapes_quoted_strings) {
    ASSERT_EQ(run_program({"--quiet", "--name", "big\\one", "--library", "x.kicad_sym", "a"}).status,
              0);
    const std::string text = read_file("x.kicad_sym");
    EXPECT_NE(text.find("(symbol \"big{backslash}one\" "), std::string::npos);
    EXPECT_NE(text.find("(symbol \"big{backslash}one_1_1\""), std::string::npos);
    EXPECT_NE(text.find("(pin passive line (at 17.78 0.635 180) (length 7.62)"), std::string::npos);

    // The longest pin name KiCad can hold puts pins at its reach.
    const std::string name(119555, 'n');
    ASSERT_EQ(run_program({"--quiet", "--library", "y.kicad_sym", name, "b"}).status, 0);
    const std::string large = read_file("y.kicad_sym");
    EXPECT_NE(large.find("(rectangle (start -151838.66 -2.54) (end 151838.66 2.54)"),
              std::string::npos);
    EXPECT_NE(large.find("(pin passive line (at -151846.28 0 0)"), std::string::npos);
}

// One mil is 0.0254 mm: as many decimals as that takes, none trailing.
TEST(kicad_millimetres, are_the_mils_exactly_without_trailing_zeros) {
    const struct {
        std::int32_t mils;
        std::string_view mm;
    } cases[] = {{0, "0"},           {1, "0.0254"},     {-1, "-0.0254"},        {5, "0.127"},
                 {25, "0.635"},      {50, "1.27"},      {-100, "-2.54"},        {500, "12.7"},
                 {3937, "99.9998"},  {-3937, "-99.9998"}, {10000, "254"},      {-12345, "-313.563"},
                 {84546, "2147.4684"}, {-84546, "-2147.4684"}};
    std::vector<pin_request> given;
    symbol s = units3(given);
    s.pins.resize(1);
    s.pin_length = 0;
    for (const auto& c : cases) {
        s.pins[0].at = {c.mils, -c.mils};
        text_sink out;
        write_kicad_library(out, s, 0);
        std::string negated(c.mm);
        if (c.mils != 0) negated = c.mils < 0 ? negated.substr(1) : "-" + negated;
        EXPECT_NE(out.text().find("(at " + std::string(c.mm) + " " + negated + " 0)"),
                  std::string_view::npos)
            << c.mils;
    }
}

// KiCad saves pins ordered by their numbers as text; the counts are those
// where the order of 1..n as text turns a corner.
class kicad_pin_order : public ::testing::TestWithParam<int> {};

TEST_P(kicad_pin_order, is_the_numbers_sorted_as_text) {
    const int count = GetParam();
    std::vector<std::string_view> names(static_cast<std::size_t>(count), "p");
    const testing::pins_in_order given{"chip", symbol_layout::DIL, names};
    text_sink out;
    write_kicad_library(out, testing::symbol_of(given), 0);
    const std::string text(out.text());

    std::vector<std::string> written;
    const std::string mark = "(number \"";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        at += mark.size();
        written.push_back(text.substr(at, text.find('"', at) - at));
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= count; ++i) expected.push_back(std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
}

INSTANTIATE_TEST_SUITE_P(counts, kicad_pin_order,
                         ::testing::Values(1, 9, 10, 19, 20, 99, 100, 101, 1000, 1001));

}  // namespace
}  // namespace pinwright
