#include "library/list_printer.h"

#include <gtest/gtest.h>

#include <string>

namespace pinwright {
namespace {

// A hidden pin's worth of lists.
void print_pin(list_printer& p) {
    p.open("pin", true);
    p.item("input");
    p.open("length");
    p.item("2.54");
    p.close();
    p.item("hide");
    p.open("name", true);
    p.item("\"x\"");
    p.open("effects");
    p.open("font");
    p.item("1.27");
    p.close();
    p.close();
    p.close();
    p.close();
}

// A property with a hidden pin's worth of lists, printed in both layouts;
// the pin printed aside and copied in, or printed where it goes.
std::string printed(bool one_list_a_line, bool crlf = false, bool pin_aside = false) {
    text_sink out;
    out.use_line_end(crlf, false);
    out << "  ";
    list_printer p(out, "  ", one_list_a_line);
    p.open("symbol");
    p.item("\"a (b)\"");
    p.open("in_bom");
    p.item("yes");
    p.close();
    if (pin_aside)
        p.sink() << p.printed_aside(print_pin);
    else
        print_pin(p);
    p.close();
    return std::string(out.text());
}


TEST(list_printer, nests_the_lists_that_break_and_keeps_the_others_on_their_line) {
    EXPECT_EQ(printed(false),
              "  (symbol \"a (b)\" (in_bom yes)\n"
              "    (pin input (length 2.54) hide\n"
              "      (name \"x\" (effects (font 1.27)))\n"
              "    )\n"
              "  )");
}

TEST(list_printer, puts_every_list_but_the_first_on_a_line_of_its_own) {
    EXPECT_EQ(printed(true),
              "  (symbol \"a (b)\"\n"
              "    (in_bom yes)\n"
              "    (pin input\n"
              "      (length 2.54) hide\n"
              "      (name \"x\"\n"
              "        (effects\n"
              "          (font 1.27)\n"
              "        )\n"
              "      )\n"
              "    )\n"
              "  )");
}

// Whether the list that closes next follows on its line or closes on a line
// of its own rests on what the copied text left open.
TEST(list_printer, prints_aside_what_it_would_print_and_stands_after_it) {
    for (const bool one_list_a_line : {false, true})
        for (const bool crlf : {false, true})
            EXPECT_EQ(printed(one_list_a_line, crlf, true), printed(one_list_a_line, crlf));
}

TEST(list_printer, ends_its_lines_as_the_library_does) {
    std::string expected = printed(true);
    for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; at += 2)
        expected.insert(at, 1, '\r');
    EXPECT_EQ(printed(true, true), expected);
}

}  // namespace
}  // namespace pinwright
