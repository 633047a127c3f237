// Libraries of KiCad 7 to 10: a symbol is written in the dialect of the
// library's own file version, where that KiCad's save puts it, and a
// version newer than any known KiCad is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/kicad_sym.h"
#include "support.h"

namespace pinwright {
namespace {

using testing::entries;
using testing::read_file;
using testing::run_program;
using testing::write_file;

const std::string data = PINWRIGHT_SOURCE_DIR "/tests/data/";

// The reference symbol of tests/data/quad12*: all twelve pin types by name,
// overbars, empty names and quoting.
const std::vector<std::string> quad12 = {"--name", "c1", "--type", "QUAD", "--auto_pin_type",
                                         "p1", "~RESET", "", "a~b", "VCC", "q\"x", "back\\slash",
                                         "~", "VDDOUT", "DDP", "PLLRC", "GND"};

std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> before) {
    args.insert(args.begin(), before.begin(), before.end());
    return args;
}

// The file's text from the line where top-level symbol `name` starts to
// the end of the line where it closes.
std::string symbol_lines(const std::string& library, const std::string& name) {
    const std::string head = "(symbol \"" + name + "\"";
    const std::size_t open = library.find(head);
    const std::size_t begin = library.rfind('\n', open) + 1;
    const std::string indent = library.substr(begin, open - begin);
    const std::size_t close = library.find("\n" + indent + ")", open);
    return library.substr(begin, close + indent.size() + 3 - begin);
}

struct dialect_case {
    int release;
    // Where KiCad's own save puts "c1" among the excerpt's "a1" and "d1".
    bool in_order;
};

void PrintTo(const dialect_case& c, std::ostream* os) { *os << "KiCad " << c.release; }

class dialects : public testing::scratch_folder,
                 public ::testing::WithParamInterface<dialect_case> {};

// The references were checked token for token against libraries KiCad 7,
// 8, 9 and 10 saved (Espressif's and SparkFun's): each line and each list of
// them is one those libraries' own symbols hold.
// The references name the release that made them; a new library names
// this build's.
std::string with_this_version(std::string text) {
    const std::string stored = "(generator_version \"1.7\")";
    const std::string version = PINWRIGHT_VERSION;
    const std::string ours =
        "(generator_version \"" + version.substr(0, version.rfind('.')) + "\")";
    if (const std::size_t at = text.find(stored); at != std::string::npos)
        text.replace(at, stored.size(), ours);
    return text;
}

TEST_P(dialects, new_library_is_what_that_kicad_saves) {
    const int release = GetParam().release;
    if (release == 6) GTEST_SKIP() << "the KiCad 6 references are kicad_sym_test's";
    const std::string version = std::to_string(release);
    ASSERT_EQ(run_program(with(quad12, {"--quiet", "--library", "new.kicad_sym", "--kicad_version",
                                        version}))
                  .status,
              0);
    EXPECT_EQ(read_file("new.kicad_sym"),
              with_this_version(read_file(data + "quad12_kicad" + version + ".kicad_sym")));
}

TEST_P(dialects, adds_in_the_library_dialect_and_keeps_every_other_byte) {
    const auto& [release, in_order] = GetParam();
    const std::string version = std::to_string(release);
    const std::string excerpt = read_file(data + "excerpt_kicad" + version + ".kicad_sym");
    const std::string reference =
        release == 6 ? read_file(data + "quad12.kicad_sym")
                     : read_file(data + "quad12_kicad" + version + ".kicad_sym");
    write_file("lib.kicad_sym", excerpt);
    const auto add = [](const std::vector<std::string>& args) {
        return run_program(with(args, {"--quiet", "--library", "lib.kicad_sym"}));
    };

    ASSERT_EQ(add(quad12).status, 0);
    const std::string block = symbol_lines(reference, "c1");
    const std::size_t at = in_order ? excerpt.find(symbol_lines(excerpt, "d1"))
                                    : excerpt.rfind(')');
    std::string expected = excerpt;
    expected.insert(at, block);
    EXPECT_EQ(read_file("lib.kicad_sym"), expected);

    // Adding again puts the same text over it; the excerpt's own symbols,
    // written from the same command lines, come back byte for byte.
    ASSERT_EQ(add(quad12).status, 0);
    EXPECT_EQ(read_file("lib.kicad_sym"), expected);
    ASSERT_EQ(add({"--name", "a1", "x", "y"}).status, 0);
    ASSERT_EQ(add({"--name", "d1", "--type", "LINE", "~", "z"}).status, 0);
    EXPECT_EQ(read_file("lib.kicad_sym"), expected);
    EXPECT_EQ(entries("."), std::vector<std::string>{"lib.kicad_sym"});

    // A library with CR LF line ends gets them on the lines written.
    std::string crlf;
    for (const char c : excerpt) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    write_file("crlf.kicad_sym", crlf);
    ASSERT_EQ(run_program(with(quad12, {"--quiet", "--library", "crlf.kicad_sym"})).status, 0);
    std::string expected_crlf;
    for (const char c : expected) expected_crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(read_file("crlf.kicad_sym"), expected_crlf);
}

// KiCad 8 made the description a property of its own, "Description", in
// place of the older "ki_description"; a symbol holds one or the other.
TEST_P(dialects, write_the_description_in_one_property) {
    const int release = GetParam().release;
    ASSERT_EQ(run_program({"--quiet", "--library", "new.kicad_sym", "--kicad_version",
                           std::to_string(release), "--description", "Dual timer", "a", "b"})
                  .status,
              0);
    const std::string library = read_file("new.kicad_sym");
    const auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = library.find(text); at != std::string::npos;
             at = library.find(text, at + 1))
            ++n;
        return n;
    };
    const bool own_property = release >= 8;
    EXPECT_EQ(count("\"Description\" \"Dual timer\""), own_property ? 1u : 0u);
    EXPECT_EQ(count("\"ki_description\" \"Dual timer\""), own_property ? 0u : 1u);
    EXPECT_EQ(count("Dual timer"), 1u);
}

INSTANTIATE_TEST_SUITE_P(releases, dialects,
                         ::testing::Values(dialect_case{6, false}, dialect_case{7, true},
                                           dialect_case{8, true}, dialect_case{9, true},
                                           dialect_case{10, true}),
                         [](const auto& info) {
                             return "kicad" + std::to_string(info.param.release);
                         });

// Versions between two releases come from development builds.
TEST(kicad_release, of_each_file_version_is_the_release_at_or_before_it) {
    const std::pair<std::int64_t, int> cases[] = {
        {0, 6},         {20200310, 6},  {20211014, 6}, {20220913, 6},
        {20220914, 7},  {20231119, 7},  {20231120, 8}, {20241208, 8},
        {20241209, 9},  {20250318, 9},  {20251023, 9}, {20251024, 10},
    };
    for (const auto& [version, release] : cases) EXPECT_EQ(kicad_release(version), release) << version;
    for (int r = 6; r <= 10; ++r) EXPECT_EQ(kicad_release(kicad_file_version(r)), r);
    EXPECT_EQ(kicad_file_version(5), 0);
    EXPECT_EQ(kicad_file_version(11), 0);
}

// The text that replaces a symbol in a library of that version.
std::string replacing_text(const symbol& sym, std::int64_t version) {
    splice at;
    at.version = version;
    at.replaces = true;
    text_sink out;
    write_kicad_symbol(out, sym, at);
    return std::string(out.text());
}

// The text written for the symbol "dev" with pins of the given names and
// numbers in a library of `version`.
std::string symbol_for(std::int64_t version, const std::vector<std::string_view>& names,
                       const std::vector<std::string_view>& numbers = {},
                       symbol_layout layout = symbol_layout::DIL) {
    testing::pins_in_order given{"dev", layout, names};
    for (std::size_t i = 0; i < numbers.size(); ++i) given.pins[i].number = numbers[i];
    return replacing_text(testing::symbol_of(given), version);
}

// KiCad reads "~" as the text "~" from 20250318 on, no longer as empty.
TEST(kicad_empty_texts, are_quoted_empty_from_version_20250318) {
    for (const std::int64_t version : {20211014, 20241209, 20250317}) {
        const std::string text = symbol_for(version, {"", "~", "~~"}, {"", "2", "3"});
        EXPECT_EQ(text.find("\"\""), text.find("(property \"Footprint\" \"\"") + 22) << version;
        EXPECT_NE(text.find("(number \"~\""), std::string::npos) << version;
    }
    for (const std::int64_t version : {20250318, 20251024}) {
        const std::string text = symbol_for(version, {"", "~", "~~"}, {"", "2", "3"});
        EXPECT_EQ(text.find("\"~\""), text.find("(name \"~\"") + 6) << version;
        EXPECT_NE(text.find("(name \"~\""), std::string::npos) << version;  // "~~": a literal ~
        EXPECT_NE(text.find("(number \"\""), std::string::npos) << version;
        std::size_t empty_names = 0;
        for (std::size_t at = 0; (at = text.find("(name \"\"", at)) != std::string::npos; ++at)
            ++empty_names;
        EXPECT_EQ(empty_names, 2u) << version;
    }
}

// KiCad 6 to 8 hide a pin with a bare "hide", 9 and 10 with "(hide yes)".
TEST(kicad_hidden_pins, are_written_as_that_kicad_writes_them) {
    const testing::pins_in_order given{"dev", symbol_layout::DIL, {"a", "b"}};
    symbol sym = testing::symbol_of(given);
    sym.pins[0].visible = false;
    const auto text_in = [&](std::int64_t version) { return replacing_text(sym, version); };
    EXPECT_NE(text_in(20211014).find("(length 7.62) hide\n"), std::string::npos);
    EXPECT_NE(text_in(20220914).find("(length 7.62) hide\n"), std::string::npos);
    EXPECT_NE(text_in(20231120).find("\t\t\t\t(length 7.62) hide\n\t\t\t\t(name \"a\"\n"),
              std::string::npos);
    for (const std::int64_t version : {20241209, 20251024}) {
        const std::string text = text_in(version);
        EXPECT_NE(text.find("\t\t\t\t(length 7.62)\n\t\t\t\t(hide yes)\n\t\t\t\t(name \"a\"\n"),
                  std::string::npos)
            << version;
        EXPECT_EQ(text.find(" hide"), std::string::npos) << version;
    }
}

// A named unit says its name from KiCad 7 on, first in its sub-symbol;
// KiCad 6 has no unit names.
TEST(kicad_unit_names, are_written_from_kicad_7_on) {
    testing::pins_in_order given{"dev", symbol_layout::DIL, {"a", "b"}};
    given.pins[1].unit = 2;
    symbol sym = testing::symbol_of(given);
    sym.units = {{sym.units[0].body, "A"}, {sym.units[0].body, "power"}};
    const auto text_in = [&](std::int64_t version) { return replacing_text(sym, version); };
    EXPECT_EQ(text_in(20211014).find("unit_name"), std::string::npos);
    EXPECT_NE(text_in(20220914).find("    (symbol \"dev_2_1\"\n      (unit_name \"power\")\n      (rectangle"),
              std::string::npos);
    for (const std::int64_t version : {20231120, 20241209, 20251024}) {
        const std::string text = text_in(version);
        EXPECT_NE(text.find("\t\t(symbol \"dev_1_1\"\n\t\t\t(unit_name \"A\")\n\t\t\t(rectangle"),
                  std::string::npos)
            << version;
    }
    // Units without names write none.
    sym.units[0].name = sym.units[1].name = {};
    EXPECT_EQ(text_in(20251024).find("unit_name"), std::string::npos);
}

// The numbers of the pins in the order the text holds them.
std::vector<std::string> numbers_in(const std::string& text) {
    std::vector<std::string> numbers;
    for (std::size_t at = 0; (at = text.find("(number \"", at)) != std::string::npos;) {
        at += 9;
        numbers.push_back(text.substr(at, text.find('"', at) - at));
    }
    return numbers;
}

// KiCad 6 to 8 save a unit's pins by number as text, 9 by position (left
// to right, then top down), 10 by number with digit runs by value.
TEST(kicad_pin_order, is_that_of_the_library_version) {
    const std::vector<std::string_view> names(12, "n");
    const std::vector<std::string_view> numbers = {"1", "2", "3", "4", "5", "6",
                                                   "7", "8", "9", "10", "11", "A2"};
    const std::vector<std::string> by_text = {"1", "10", "11", "2", "3", "4",
                                              "5", "6", "7", "8", "9", "A2"};
    for (const std::int64_t version : {20211014, 20220914, 20231120})
        EXPECT_EQ(numbers_in(symbol_for(version, names, numbers, symbol_layout::QUAD)), by_text)
            << version;
    // QUAD: 1-3 on the left going down, 4-6 along the bottom going right,
    // 7-9 on the right going up, 10-12 along the top going left; a top pin
    // stands above a bottom one.
    EXPECT_EQ(numbers_in(symbol_for(20241209, names, numbers, symbol_layout::QUAD)),
              (std::vector<std::string>{"1", "2", "3", "A2", "4", "11", "5", "10", "6", "9", "8",
                                        "7"}));
    EXPECT_EQ(numbers_in(symbol_for(20251024, std::vector<std::string_view>(8, "n"),
                                    {"10", "9", "x10", "x9", "1a", "01", "a", "B"})),
              (std::vector<std::string>{"01", "1a", "9", "10", "B", "a", "x9", "x10"}));
    // KiCad 9 saves pins stacked at one point (the GND pins of an ATmega) by
    // number as text.
    testing::pins_in_order stacked{"dev", symbol_layout::DIL, {"GND", "GND", "GND"}};
    const std::string_view stack[] = {"3", "5", "21"};
    for (std::size_t i = 0; i < 3; ++i) stacked.pins[i].number = stack[i];
    symbol sym = testing::symbol_of(stacked);
    for (std::size_t i = 0; i < 3; ++i) {
        sym.pins[i].at = sym.pins[0].at;
        sym.pins[i].orientation = sym.pins[0].orientation;
    }
    EXPECT_EQ(numbers_in(replacing_text(sym, 20241209)), (std::vector<std::string>{"21", "3", "5"}));
    // A number that begins another goes first, after letters or digits.
    EXPECT_EQ(numbers_in(symbol_for(20251024, std::vector<std::string_view>(6, "n"),
                                    {"AB", "A", "1A", "1", "B2", "B"})),
              (std::vector<std::string>{"1", "1A", "A", "AB", "B", "B2"}));
}

class kicad_order : public testing::scratch_folder {};

// KiCad 6 and 7 save each root symbol by name followed by those derived
// from it; 8, 9 and 10 every root by name, then every derived one, by
// depth (as the libraries KiCad 8.0 saved itself show).
TEST_F(kicad_order, puts_a_new_symbol_where_the_next_save_would) {
    const auto sym = [](std::string_view name, std::string_view extends = "") {
        std::string text = "\t(symbol \"" + std::string(name) + "\"";
        if (!extends.empty()) text += " (extends \"" + std::string(extends) + "\")";
        return text + ")\n";
    };
    const auto library = [](std::string_view version, const std::string& symbols) {
        return "(kicad_symbol_lib\n\t(version " + std::string(version) + ")\n" + symbols + ")\n";
    };
    struct order_case {
        std::string_view version;
        std::string before;  // the symbols the new one "m" follows
        std::string after;   // and those it goes before
    };
    const order_case cases[] = {
        // In order: among them, by bytes ("Z" before "a").
        {"20220914", sym("a") + sym("b", "a"), sym("n") + sym("c", "n")},
        {"20231120", sym("a"), sym("n") + sym("b", "a") + sym("c", "n")},
        {"20231120", sym("a"), sym("n") + sym("z", "a") + sym("b", "z")},
        {"20241209", sym("a"), sym("n") + sym("b", "a") + sym("c", "n")},
        {"20251024", sym("B") + sym("Z") + sym("a"), sym("n")},
        // Not in that order: before the closing parenthesis.
        {"20241209", sym("a") + sym("b", "a") + sym("n"), ""},
        {"20231120", sym("a") + sym("b", "a") + sym("n"), ""},
        {"20220914", sym("n") + sym("a"), ""},
        {"20220914", sym("a") + sym("a"), ""},
        // KiCad 6 libraries get it last, as before.
        {"20211014", sym("a") + sym("n"), ""},
    };
    for (const order_case& c : cases) {
        write_file("lib.kicad_sym", library(c.version, c.before + c.after));
        ASSERT_EQ(run_program({"--quiet", "--name", "m", "--library", "lib.kicad_sym", "a"}).status, 0);
        const std::string text = read_file("lib.kicad_sym");
        ASSERT_NE(text.find("(symbol \"m\""), std::string::npos);
        EXPECT_EQ(text, library(c.version, c.before + symbol_lines(text, "m") + c.after))
            << c.version << ' ' << c.before;
    }
}

// A library's symbols may stand at any indent; a new one takes theirs.
TEST_F(kicad_order, indents_a_new_symbol_as_the_library_symbols) {
    write_file("lib.kicad_sym",
               "(kicad_symbol_lib\n  (version 20231120)\n  (symbol \"z\")\n)\n");
    ASSERT_EQ(run_program({"--quiet", "--name", "m", "--library", "lib.kicad_sym", "a"}).status, 0);
    const std::string text = read_file("lib.kicad_sym");
    EXPECT_EQ(text.find("\t"), std::string::npos);
    EXPECT_NE(text.find("\n  (symbol \"m\"\n    (pin_names\n      (offset 1.016)\n    )\n"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 18), "\n  (symbol \"z\")\n)\n");
}

struct refusal_case {
    std::string label;
    std::string library;  // empty: none is there
    std::vector<std::string> options;  // and the pins
    std::string out;  // the refusal on standard output, or
    std::string err;  // the one on standard error
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.label; }

class kicad_refusals : public testing::scratch_folder,
                       public ::testing::WithParamInterface<refusal_case> {};

TEST_P(kicad_refusals, leave_the_library_untouched) {
    const refusal_case& c = GetParam();
    if (!c.library.empty()) write_file("lib.kicad_sym", c.library);
    std::vector<std::string> args = {"--quiet", "--name", "dev"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const testing::run_result result = run_program(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    if (c.library.empty()) {
        EXPECT_EQ(entries("."), std::vector<std::string>{});
    } else {
        EXPECT_EQ(read_file("lib.kicad_sym"), c.library);
        EXPECT_EQ(entries("."), std::vector<std::string>{"lib.kicad_sym"});
    }
}

const std::vector<std::string> add = {"--library", "lib.kicad_sym", "a"};

std::vector<std::string> asking(std::string_view release,
                                std::vector<std::string> more = {"--library", "lib.kicad_sym"}) {
    more.insert(more.end(), {"--kicad_version", std::string(release), "a"});
    return more;
}

const std::string kicad8 = "(kicad_symbol_lib\n\t(version 20231120)\n\t(symbol \"x\")\n)\n";

INSTANTIATE_TEST_SUITE_P(
    cases, kicad_refusals,
    ::testing::Values(
        refusal_case{"version_not_a_number", "(kicad_symbol_lib\n  (version 2023x)\n)\n", add, "",
                     "Cannot add to lib.kicad_sym: not a KiCad symbol library (line 2)\n"},
        refusal_case{"version_quoted", "(kicad_symbol_lib (version \"20231120\"))", add, "",
                     "Cannot add to lib.kicad_sym: not a KiCad symbol library (line 1)\n"},
        refusal_case{"version_missing", "(kicad_symbol_lib\n(version)\n)", add, "",
                     "Cannot add to lib.kicad_sym: not a KiCad symbol library (line 2)\n"},
        refusal_case{"newer_version", "(kicad_symbol_lib (version 20251025) (symbol \"dev\"))", add,
                     "", "Cannot add to lib.kicad_sym: written by a newer KiCad (version 20251025)\n"},
        refusal_case{"version_past_64_bits",
                     "(kicad_symbol_lib (version 99999999999999999999999))", add, "",
                     "Cannot add to lib.kicad_sym: written by a newer KiCad (version "
                     "99999999999999999999999)\n"},
        refusal_case{"missing_release", "", {"--library", "lib.kicad_sym", "a", "--kicad_version"},
                     "missing value for --kicad_version... use --help to get options\n", ""},
        refusal_case{"release_5", "", asking("5"),
                     "--kicad_version must be 6, 7, 8, 9 or 10: \"5\"\n", ""},
        refusal_case{"release_11", "", asking("11"),
                     "--kicad_version must be 6, 7, 8, 9 or 10: \"11\"\n", ""},
        refusal_case{"release_06", "", asking("06"),
                     "--kicad_version must be 6, 7, 8, 9 or 10: \"06\"\n", ""},
        refusal_case{"release_file_version", "", asking("20231120"),
                     "--kicad_version must be 6, 7, 8, 9 or 10: \"20231120\"\n", ""},
        refusal_case{"release_empty", "", asking(""),
                     "--kicad_version must be 6, 7, 8, 9 or 10: \"\"\n", ""},
        // The value is checked before the library it needs.
        refusal_case{"release_x_with_lib", "", asking("x", {"--library", "lib.lib"}),
                     "--kicad_version must be 6, 7, 8, 9 or 10: \"x\"\n", ""},
        refusal_case{"legacy_library", "", asking("8", {"--library", "lib.lib"}),
                     "--kicad_version needs a .kicad_sym library\n", ""},
        refusal_case{"no_library", "", asking("8", {}),
                     "--kicad_version needs a .kicad_sym library\n", ""},
        refusal_case{"other_release", kicad8, asking("9"), "",
                     "Cannot add to lib.kicad_sym: it is a KiCad 8 library (version 20231120), "
                     "not KiCad 9\n"},
        refusal_case{"development_version", "(kicad_symbol_lib (version 20250318))", asking("10"),
                     "", "Cannot add to lib.kicad_sym: it is a KiCad 9 library (version 20250318), "
                         "not KiCad 10\n"},
        refusal_case{"no_version", "(kicad_symbol_lib)", asking("7"), "",
                     "Cannot add to lib.kicad_sym: it is a KiCad 6 library (no version), not "
                     "KiCad 7\n"}),
    [](const auto& info) { return info.param.label; });

// An existing library of the release asked for is added to; an empty one
// becomes a new library of it.
TEST_F(kicad_order, takes_the_release_a_library_already_has) {
    write_file("lib.kicad_sym", kicad8);
    ASSERT_EQ(run_program(with(asking("8"), {"--quiet", "--name", "dev"})).status, 0);
    EXPECT_NE(read_file("lib.kicad_sym").find("\t(symbol \"dev\"\n"), std::string::npos);
    write_file("empty.kicad_sym", "");
    ASSERT_EQ(run_program({"--quiet", "--name", "dev", "--library", "empty.kicad_sym",
                           "--kicad_version", "9", "a"})
                  .status,
              0);
    EXPECT_EQ(read_file("empty.kicad_sym").substr(0, 37), "(kicad_symbol_lib\n\t(version 20241209)");
}

}  // namespace
}  // namespace pinwright
