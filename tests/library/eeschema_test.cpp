/*
 * Holds the legacy library text that draw_pin() and write_library() put into a text_sink to exact
 * bytes, so a stray space or a changed order fails. Single pins are drawn from a pin_request, a
 * symbol_pin and a length, whole libraries from a symbol. Short outputs are compared with literal
 * text, while the bulk test builds its lines with expected_pin_line(), a plain second way of
 * writing them. A sink without a file is read through text(); one with a file needs flush() before
 * the file is measured and read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "library/eeschema.h"
#include "support.h"

namespace pinwright {
namespace {

struct pin_line_case {
    std::int32_t number, x, y;
    char orientation;
    std::string_view name;
    char type;
    pin_shape shape;
    bool visible;
    std::int32_t length;
    std::string_view line;
    // Last and defaulted, so a case names its unit only when it is not 1; the CLK case gives
    // 65535, the most the type holds.
    std::uint16_t unit = 1;
};

// GoogleTest finds this by argument-dependent lookup and shows the expected line for a failing
// case in place of the struct's raw bytes.
void PrintTo(const pin_line_case& c, std::ostream* os) { *os << c.line; }

class pin_line : public ::testing::TestWithParam<pin_line_case> {};

TEST_P(pin_line, is_written_field_by_field) {
    const pin_line_case& c = GetParam();
    text_sink out;
    const std::string number = std::to_string(c.number);
    pin_request given{number, c.name};
    given.shape = c.shape;
    given.unit = c.unit;
    draw_pin(out, given, {{c.x, c.y}, c.orientation, c.type, c.visible}, c.length);
    EXPECT_EQ(out.text(), std::string(c.line) + "\n");
}

// A visible pin of this shape ends in three spaces: one after the type, one standing for the empty
// shape, one closing the field.
constexpr pin_shape plain = pin_shape::line;

// The coordinates reach both ends of 32 bits; the lowest is spelled as a difference because
// 2147483648 does not fit an int. In the last case a tilde, a quote and a two-byte UTF-8 letter
// must come out unchanged: pin names are not escaped as field texts are.
INSTANTIATE_TEST_SUITE_P(
    cases, pin_line,
    ::testing::Values(
        pin_line_case{1, -700, 100, 'R', "pin1", 'P', plain, true, 300,
                      "X pin1 1 -700 100 300 R 50 50 1 1 P   "},
        pin_line_case{6, -250, -500, 'U', "VCC", 'W', plain, true, 300,
                      "X VCC 6 -250 -500 300 U 50 50 1 1 W   "},
        pin_line_case{40000, 2147483647, -2147483647 - 1, 'D', "n", 'w', plain, true, 400,
                      "X n 40000 2147483647 -2147483648 400 D 50 50 1 1 w   "},
        // The shape is one token, the hidden flag first.
        pin_line_case{2, 0, 0, 'L', "a", 'B', pin_shape::inverted, true, 350,
                      "X a 2 0 0 350 L 50 50 1 1 B I "},
        pin_line_case{2, 0, 0, 'L', "a", 'I', pin_shape::inverted_clock, false, 100,
                      "X a 2 0 0 100 L 50 50 1 1 I NCI "},
        pin_line_case{2, 0, 0, 'L', "a", 'W', plain, false, 100, "X a 2 0 0 100 L 50 50 1 1 W N "},
        pin_line_case{9, 0, 0, 'R', "CLK", 'I', pin_shape::clock_low, true, 100,
                      "X CLK 9 0 0 100 R 50 50 65535 1 I CL ", 65535},
        // The format's own mark for a pin without a name.
        pin_line_case{3, 700, 0, 'L', "", 'U', plain, true, 300, "X ~ 3 700 0 300 L 50 50 1 1 U   "},
        pin_line_case{4, 1, 2, 'R', "~\"\xC3\xA9", 'P', plain, true, 300,
                      "X ~\"\xC3\xA9 4 1 2 300 R 50 50 1 1 P   "}));

TEST(draw_pin, writes_every_shape_by_its_letters_after_the_hidden_flag) {
    for (const graphic_shape& shape : pin_shapes) {
        for (const bool visible : {true, false}) {
            text_sink out;
            pin_request given{"1", "n"};
            given.shape = shape.shape;
            draw_pin(out, given, {{0, 0}, 'R', 'I', visible}, 100);
            // Appended, not added up: GCC 12 misreads operator+ on strings here.
            std::string end(visible ? " " : " N");
            end.append(shape.letters).append(visible && shape.letters.empty() ? "  " : " ");
            EXPECT_EQ(out.text(), "X n 1 0 0 100 R 50 50 1 1 I" + end + "\n")
                << shape.word << (visible ? "" : ", hidden");
        }
    }
}

// The numbers hang together: a pin starting at y -500 with length 300 and pointing up ends at
// -200, the lower edge of the S rectangle. The date in the header is fixed text, which is what
// lets the whole output be compared.
TEST(write_library, prints_header_pins_and_trailer_in_order) {
    const testing::pins_in_order given("chip", symbol_layout::LINE, {"a", "VCC"}, true);
    text_sink out;
    write_library(out, testing::symbol_of(given));
    EXPECT_EQ(out.text(),
              "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06\n"
              "#\n"
              "#chip\n"
              "#\n"
              "DEF chip U 0 40 Y Y 1 F N\n"
              "F0 \"U\" 220 0 60 H V C C\n"
              "F1 \"chip\" 0 260 60 H V C C\n"
              "DRAW\n"
              "S -100 -200 100 200 0 1 0 N\n"
              "X a 1 -50 -500 300 U 50 50 1 1 U   \n"
              "X VCC 2 50 -500 300 U 50 50 1 1 W   \n"
              "ENDDRAW\n"
              "ENDDEF\n"
              "#\n"
              "#End Library\n");
}

// Each text as KiCad 6's legacy reader reads it back, checked with the
// real KiCad: it unescapes "\\" and converts "~" from the old overbar
// markup, unless the text already holds "~{".
TEST(write_library, writes_field_texts_that_kicad_reads_back_as_given) {
    // C++ escapes double the backslashes once more: the first row is one backslash given and two
    // written. In the row with "~{" the backslash is still doubled, but no tilde is, not even the
    // later one before c.
    const struct {
        std::string_view given, written;
    } cases[] = {
        {"Pkg:X\\", "Pkg:X\\\\"},
        {"C:\\\\srv\\\\a.pdf", "C:\\\\\\\\srv\\\\\\\\a.pdf"},
        {"http://x.org/~u/length.pdf", "http://x.org/~~u/length.pdf"},
        {"Pkg:A~B", "Pkg:A~~B"},
        {"~", "~~"},
        {"~~", "~~~~"},
        {"~{", "~{"},
        {"a\\~{b} ~c", "a\\\\~{b} ~c"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const testing::pins_in_order given("N\\", symbol_layout::DIL, {"a"});
        symbol sym = testing::symbol_of(given);
        sym.footprint.text = c.given;
        sym.datasheet.text = c.given;
        text_sink out;
        write_library(out, sym);
        const std::string text(out.text());
        // The leading line break ties the match to the start of a line, and the closing quote and
        // space make sure nothing follows the text: three tildes would not pass for two.
        EXPECT_NE(text.find("\nF1 \"N\\\\\" "), std::string::npos) << text;
        for (const char* field : {"\nF2 \"", "\nF3 \""})
            EXPECT_NE(text.find(field + std::string(c.written) + "\" "), std::string::npos) << text;
    }
}

TEST(draw_pin, writes_every_digit_count_and_sign_like_to_string) {
    // The loop below counts in 64 bits because its last step takes power to 10000000000, past 32
    // bits; the values pushed go no further than 1000000001 either way.
    std::vector<std::int32_t> values{0, 2147483647, -2147483647 - 1};
    for (std::int64_t power = 1; power <= 1000000000; power *= 10)
        for (std::int64_t v : {power - 1, power, power + 1, -power + 1, -power, -power - 1})
            values.push_back(static_cast<std::int32_t>(v));
    for (std::int32_t v : values) {
        text_sink out;
        draw_pin(out, {"1", "n"}, {{v, 0}, 'U', 'P'}, 300);
        EXPECT_EQ(out.text(), "X n 1 " + std::to_string(v) + " 0 300 U 50 50 1 1 P   \n");
    }
}

// A pin line field by field, the way the format reads it.
std::string expected_pin_line(const pin_request& given, const symbol_pin& pin,
                              std::int32_t length, std::string_view line_end) {
    const std::string_view letters = shape_of(given.shape).letters;
    // Appended, not added up, as GCC 12 misreads operator+ on strings.
    std::string shape(pin.visible ? "" : "N");
    // The hidden flag and the letters join into one token, such as NCI. A visible pin with no
    // letters gets a space instead, so the separators around it make three.
    shape.append(pin.visible && letters.empty() ? " " : letters);
    std::string line = "X ";
    line.append(given.name.empty() ? "~" : given.name).append(" ").append(given.number);
    for (const std::int32_t value : {pin.at.x, pin.at.y, length})
        line.append(" ").append(std::to_string(value));
    line.append(" ").append(1, pin.orientation).append(" 50 50 ");
    line.append(std::to_string(given.unit)).append(" 1 ").append(1, pin.type);
    return line.append(" ").append(shape).append(" ").append(line_end);
}

// The lines of many pins, each written into the room claimed for a run of
// them, in blocks handed to a file, and with the end of a unit's lines
// written once a unit: held to the lines written field by field, for names
// and numbers of every length, the widest numbers, units coming and going,
// every shape and each way of ending lines.
TEST(write_library, writes_each_pin_line_as_its_fields_say) {
    constexpr std::size_t count = 30000;
    std::vector<std::string> texts;
    // Room for all the strings up front: growing the vector would move them, and a view of a short
    // string taken below would then point at freed memory.
    texts.reserve(2 * count);
    std::vector<pin_request> given(count);
    large_vector<symbol_pin> drawn(count);
    // Each entry lasts 100 pins, so the two leading 1s make a run of 200, and 2 comes back after
    // 65535: text kept from an earlier unit would show up as a wrong line.
    const std::uint16_t units[] = {1, 1, 2, 65535, 2, 1, 9};
    for (std::size_t i = 0; i < count; ++i) {
        // Lengths go from 0 to 40; the empty names, at i = 0, 41, 82 and so on, must be written as
        // "~".
        texts.push_back(std::string(i % 41, static_cast<char>('a' + i % 26)));
        texts.push_back(std::string("N").append(std::to_string(i * 7919)));
        given[i].name = texts[2 * i];
        given[i].number = texts[2 * i + 1];
        given[i].shape = pin_shapes[i % pin_shapes.size()].shape;
        given[i].unit = units[i / 100 % std::size(units)];
        // The cast keeps the low 32 bits, so i = 1 gives -1640531535 and the values spread over
        // both signs. As the factor is odd, -2147483648 would need an i divisible by 2147483648,
        // so -v below cannot overflow.
        const auto v = static_cast<std::int32_t>(i * 2654435761u);
        drawn[i] = {{v, i % 3 == 0 ? -v : static_cast<std::int32_t>(i % 1000) - 500},
                    "RLUD"[i % 4], "IOBTPUWwCEN"[i % 11], i % 5 != 0};
    }
    const struct {
        bool crlf, cr_only;
        std::string_view line_end;
        std::int32_t length;
    } ends[] = {{false, false, "\n", 300},
                {true, false, "\r\n", -2147483647 - 1},
                {false, true, "\r", 2147483647}};
    for (const auto& end : ends) {
        // Names the failing round by its length, which differs in all three, since line ends are
        // hard to see in a message.
        SCOPED_TRACE(end.length);
        symbol sym;
        sym.name = "chip";
        // One unit is enough here although the pins name units up to 65535: the number in a pin
        // line comes from its request.
        sym.units.resize(1);
        sym.requested = given;
        sym.pins = drawn;
        sym.pin_length = end.length;
        // tmpfile() opens in binary mode, so the carriage returns are stored as written, and the
        // file is removed when closed.
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        text_sink out(file);
        out.use_line_end(end.crlf, end.cr_only);
        write_library(out, sym);
        // Must come before ftell(): text still held in the sink would be missing from the size.
        // The rewind() after it is also needed to switch the stream from writing to reading.
        ASSERT_TRUE(out.flush());
        std::string written(static_cast<std::size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        ASSERT_EQ(std::fread(written.data(), 1, written.size(), file), written.size());
        std::fclose(file);
        std::string lines;
        for (std::size_t i = 0; i < count; ++i)
            lines += expected_pin_line(given[i], drawn[i], end.length, end.line_end);
        // Nothing in the header holds an X followed by a space, so the first match is the first
        // pin line.
        const std::size_t first = written.find("X ");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(written.substr(first, lines.size()), lines);
        // With "ENDDRAW" right behind the expected lines, no pin was written twice or added at the
        // end.
        EXPECT_EQ(written.substr(first + lines.size(), 7), "ENDDRAW");
    }
}

TEST(text_sink, keeps_a_name_longer_than_its_block) {
    // Without a file there is nowhere to hand a full block to, so the sink has to keep all 200000
    // characters itself.
    const std::string name(200000, 'n');
    text_sink out;
    draw_pin(out, {"1", name}, {{0, 0}, 'U', 'P'}, 300);
    EXPECT_EQ(out.text(), "X " + name + " 1 0 0 300 U 50 50 1 1 P   \n");
}

}  // namespace
}  // namespace pinwright
