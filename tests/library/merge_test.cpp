// Adding a symbol to an existing library, in either format: where it goes,
// that every other byte stays, and which libraries are refused untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pins/pin_table.h"
#include "library/eeschema.h"
#include "library/kicad_sym.h"
#include "support.h"

namespace pinwright {
namespace {

using testing::entries;
using testing::read_file;
using testing::run_program;
using testing::write_file;

// The text a run puts in place of "{SYM}": the symbol `name` with the one
// pin "a", from its first keyword to its last parenthesis or ENDDEF.
// Its lines end as the library's first line break does: LF, CR LF, or a
// lone CR in a library without LF.
std::string symbol_text(library_format format, std::string_view name, std::string_view library,
                        std::string_view indent) {
    // The expected text comes from the program's own writers, so a change in how symbols are
    // written moves both sides of the comparison. The tests using it check placement, indent and
    // line ends, not whether the symbol's text is itself right.
    const testing::pins_in_order given{name, symbol_layout::DIL, {"a"}};
    const symbol sym = testing::symbol_of(given);
    // With `replaces` set, the writer gives the bare symbol, which is what "{SYM}" stands for. The
    // cases spell out everything around it themselves: indent, heading comment lines and the break
    // that follows.
    splice in_place;
    in_place.replaces = true;
    in_place.indent = indent;
    text_sink out;
    // An LF at offset 0 has no byte before it, so `first_end > 0` must be tested before `first_end
    // - 1` is read; the "white_space_around" library starts that way. Only the first LF decides:
    // in "trailing_blanks" it has no CR before it, so the symbol gets plain LF although a later
    // line ends in CR LF. A library with no line break at all, as in "unquoted_name", gets LF too.
    const std::size_t first_end = library.find('\n');
    out.use_line_end(first_end != std::string::npos && first_end > 0 && library[first_end - 1] == '\r',
                     first_end == std::string::npos && library.find('\r') != std::string::npos);
    if (format == library_format::kicad)
        write_kicad_symbol(out, sym, in_place);
    else
        write_legacy_symbol(out, sym, in_place);
    return std::string(out.text());
}

// Puts a CR before each LF without looking at what precedes it, so the input must hold LF line
// ends only; text already in CR LF would end its lines in two CRs.
std::string with_crlf(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
}

// One library and what a run adding `name` must make of it. The cases fill the fields by position,
// so a case that sets `indent` has to give `reason` first, as "" when nothing is refused.
struct merge_case {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its array.
    std::string_view label;
    // The name as given on the command line, not as the library stores it: "A:B" has to find
    // `A{colon}B`, and "second" has to find `DEF ~second`.
    std::string_view name;
    std::string library;
    // The library afterwards, "{SYM}" standing for symbol_text(); empty
    // when the run must refuse the library.
    std::string expected;
    std::string_view reason = "";
    // The indent of the library's symbols, which the new one takes.
    std::string_view indent = "";
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// merge_case. Failure messages then show the label instead of a dump of the object's bytes.
void PrintTo(const merge_case& c, std::ostream* os) { *os << c.label; }

// The parameter is a tuple because Combine yields one, even though each instantiation supplies a
// single format.
class merging : public testing::scratch_folder,
                public ::testing::WithParamInterface<std::tuple<library_format, merge_case>> {
protected:
    // The single pin "a" must match the pin list in symbol_text(), or no expected text would fit.
    // A test may call this repeatedly on the same file, as each call is a complete run of the
    // program.
    testing::run_result add(std::string_view file) {
        return run_program({"--quiet", "--name", std::string(name()), "--library",
                            std::string(file), "a"});
    }
    std::string_view name() const { return std::get<1>(GetParam()).name; }
};

TEST_P(merging, puts_the_symbol_in_its_place_and_keeps_every_other_byte) {
    const auto& [format, c] = GetParam();
    const std::string file = format == library_format::kicad ? "lib.kicad_sym" : "lib.lib";
    write_file(file, c.library);

    const testing::run_result result = add(file);
    // An empty `expected` marks a refusal: status 1, nothing on standard output, one exact line on
    // standard error, and the library unchanged byte for byte.
    if (c.expected.empty()) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Cannot add to " + file + ": " + std::string(c.reason) + "\n");
        EXPECT_EQ(read_file(file), c.library);
        // The folder must hold the library and nothing else, so a temporary or backup file left
        // behind by a refused run fails the test.
        EXPECT_EQ(entries("."), std::vector<std::string>{file});
        return;
    }
    ASSERT_EQ(result.status, 0) << result.err;
    std::string expected = c.expected;
    // 5 is the length of "{SYM}". The marker has to be in every non-empty `expected`: without it
    // find() gives npos and replace() throws std::out_of_range. Only the first marker is filled
    // in.
    expected.replace(expected.find("{SYM}"), 5, symbol_text(format, name(), c.library, c.indent));
    EXPECT_EQ(read_file(file), expected);
    EXPECT_EQ(entries("."), std::vector<std::string>{file});

    // A second run finds the symbol it added and puts the same text over it.
    ASSERT_EQ(add(file).status, 0);
    // For the cases that add a new symbol this shows that the second run takes the replacing path:
    // adding again would leave two copies and a longer file.
    EXPECT_EQ(read_file(file), expected);
}

// A library in KiCad 5's style: version 2.4, an encoding line, aliases,
// footprint filters, two units, a hidden value.
const std::string legacy_library =
    "EESchema-LIBRARY Version 2.4\n"
    "#encoding utf-8\n"
    "#\n"
    "# first\n"
    "#\n"
    "DEF first U 0 40 Y Y 2 L N\n"
    "F0 \"U\" 0 150 50 H V C CNN\n"
    "F1 \"first\" 0 -150 50 H V C CNN\n"
    "ALIAS first_alias other\n"
    "$FPLIST\n"
    " SOIC*\n"
    "$ENDFPLIST\n"
    "DRAW\n"
    "S -100 -100 100 100 0 1 0 N\n"
    "X A 1 -200 0 100 R 50 50 1 1 I\n"
    "X B 2 200 0 100 L 50 50 2 1 O\n"
    "ENDDRAW\n"
    "ENDDEF\n"
    "#\n"
    "# ~second\n"
    "#\n"
    "DEF ~second U 0 40 Y Y 1 F N\n"
    "DRAW\n"
    "ENDDRAW\n"
    "ENDDEF\n"
    "#\n"
    "# third\n"
    "#\n"
    "DEF third U 0 40 Y Y 1 F N\n"
    "ENDDEF\n"
    "#\n"
    "#End Library\n";

// Cuts from the first `from` through the first `to` at or after it, `to` included, and leaves the
// marker there. Both must occur, as npos is not checked. For KiCad text, "\n  )" ends the right
// list because nested lists close deeper: in "\n    )" the two spaces are followed by another
// space, not by the parenthesis, so the search passes over it and stops at the symbol's own
// closing line.
std::string replaced(const std::string& library, std::string_view from, std::string_view to) {
    const std::size_t begin = library.find(from);
    const std::size_t end = library.find(to, begin) + to.size();
    return library.substr(0, begin) + "{SYM}" + library.substr(end);
}

// Searches from the end, so that ")" means the parenthesis closing the whole library and not an
// earlier one. `before` must occur in the library; otherwise insert() is given npos and throws.
std::string inserted(const std::string& library, std::string_view before, std::string_view text) {
    std::string result = library;
    result.insert(result.rfind(before), text);
    return result;
}

// Built from legacy_library, which must be defined above it: objects at namespace scope in one
// file are initialized in the order of their definitions.
const std::string legacy_crlf = with_crlf(legacy_library);

const merge_case legacy_cases[] = {
    {"first_symbol", "first", legacy_library,
     replaced(legacy_library, "DEF first", "ENDDEF")},
    {"hidden_value_symbol", "second", legacy_library,
     replaced(legacy_library, "DEF ~second", "ENDDEF")},
    {"last_symbol", "third", legacy_library, replaced(legacy_library, "DEF third", "ENDDEF")},
    {"new_symbol", "dev", legacy_library,
     inserted(legacy_library, "#\n#End Library", "#\n#dev\n#\n{SYM}\n")},
    {"alias", "other", legacy_library, "", "\"other\" is an alias of \"first\""},
    {"crlf_first_symbol", "first", legacy_crlf, replaced(legacy_crlf, "DEF first", "ENDDEF")},
    {"crlf_new_symbol", "dev", legacy_crlf,
     inserted(legacy_crlf, "#\r\n#End Library", "#\r\n#dev\r\n#\r\n{SYM}\r\n")},
    {"no_symbols", "dev", "EESchema-LIBRARY Version 2.3\n#comment\n#End Library\n",
     "EESchema-LIBRARY Version 2.3\n#comment\n#\n#dev\n#\n{SYM}\n#End Library\n"},
    // Keyword lines may carry trailing blanks and a CR of their own.
    {"trailing_blanks", "dev",
     "EESchema-LIBRARY Version 2.3\nDEF dev U\nENDDEF \t\r\n#End Library \n",
     "EESchema-LIBRARY Version 2.3\n{SYM}\r\n#End Library \n"},
    {"last_line_unended", "dev", "EESchema-LIBRARY Version 2.3\n#End Library\nDEF x\nENDDEF",
     "EESchema-LIBRARY Version 2.3\n#End Library\nDEF x\nENDDEF\n#\n#dev\n#\n{SYM}\n"},
    {"not_a_library", "dev", "EESchema-LIBRARY 2.3\n#End Library\n", "",
     "not an EESchema symbol library"},
    {"blank_file", "dev", "\n", "", "not an EESchema symbol library"},
    {"def_without_enddef", "dev", "EESchema-LIBRARY Version 2.3\n#\nDEF x\nDRAW\n#End Library\n",
     "", "DEF without ENDDEF (line 3)"},
    {"def_inside_def", "dev", "EESchema-LIBRARY Version 2.3\nDEF x\nDEF y\nENDDEF\n#End Library\n",
     "", "DEF without ENDDEF (line 2)"},
    {"enddef_without_def", "dev",
     "EESchema-LIBRARY Version 2.3\nDEF x\nENDDEF\nENDDEF\n#End Library\n", "",
     "ENDDEF without DEF (line 4)"},
    {"no_end_line", "dev", "EESchema-LIBRARY Version 2.3\nDEF x\nENDDEF\n", "",
     "no \"#End Library\" line"},
};

// The first argument prefixes the test names, which lets this array and kicad_cases share labels
// such as "first_symbol" and "blank_file" without a clash.
INSTANTIATE_TEST_SUITE_P(legacy, merging,
                         ::testing::Combine(::testing::Values(library_format::legacy),
                                            ::testing::ValuesIn(legacy_cases)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).label);
                         });

// Each symbol sets a different trap for finding its end. "first" holds a nested symbol whose name
// starts with its own. The value in the second holds a parenthesis between escaped quotes and ends
// in an escaped backslash right before the closing quote, so misreading either escape would
// misplace the end of the string. "third" opens and closes on one line.
const std::string kicad_library =
    "(kicad_symbol_lib (version 20211014) (generator kicad_symbol_editor)\n"
    "  (symbol \"first\" (in_bom yes) (on_board yes)\n"
    "    (property \"Reference\" \"U\" (id 0) (at 0 0 0)\n"
    "      (effects (font (size 1.27 1.27)))\n"
    "    )\n"
    "    (symbol \"first_0_1\"\n"
    "      (rectangle (start -1 -1) (end 1 1))\n"
    "    )\n"
    "  )\n"
    "  (symbol \"A{colon}B\" (extends \"first\")\n"
    "    (property \"Value\" \"a \\\"(\\\" and \\\\\" (id 1) (at 0 0 0))\n"
    "  )\n"
    "  (symbol \"third\" (in_bom yes) (on_board yes))\n"
    ")\n";

// Breaks in the cases built on this text must be written "\r\n", in the search strings as well as
// in the inserted text, or replaced() and inserted() would not reproduce its bytes.
const std::string kicad_crlf = with_crlf(kicad_library);

const merge_case kicad_cases[] = {
    {"first_symbol", "first", kicad_library,
     replaced(kicad_library, "(symbol \"first\"", "\n  )")},
    {"escaped_middle_symbol", "A:B", kicad_library,
     replaced(kicad_library, "(symbol \"A{colon}B\"", "\n  )")},
    {"last_symbol", "third", kicad_library,
     replaced(kicad_library, "(symbol \"third\"", "(on_board yes))")},
    {"new_symbol", "dev", kicad_library, inserted(kicad_library, ")", "  {SYM}\n")},
    {"crlf_new_symbol", "dev", kicad_crlf, inserted(kicad_crlf, ")", "  {SYM}\r\n")},
    {"crlf_first_symbol", "first", kicad_crlf,
     replaced(kicad_crlf, "(symbol \"first\"", "\r\n  )")},
    // A replaced symbol keeps the indent before it.
    {"tab_indent", "x", "(kicad_symbol_lib\n\t(symbol \"x\")\n)", "(kicad_symbol_lib\n\t{SYM}\n)", "",
     "\t"},
    {"tab_indent_new_symbol", "y", "(kicad_symbol_lib\n\t(symbol \"x\")\n)",
     "(kicad_symbol_lib\n\t(symbol \"x\")\n\t{SYM}\n)", "", "\t"},
    {"closing_after_text", "dev", "(kicad_symbol_lib (version 20211014) (generator x))\n",
     "(kicad_symbol_lib (version 20211014) (generator x)\n  {SYM}\n)\n"},
    {"closing_after_blanks", "dev", "(kicad_symbol_lib (version 20211014)\n \t)",
     "(kicad_symbol_lib (version 20211014)\n  {SYM}\n \t)"},
    // Only a symbol at the top level counts, and only by its name.
    {"nested_namesake", "dev",
     "(kicad_symbol_lib\n  (symbol \"x\" (symbol \"dev\"))\n  (property \"dev\")\n)\n",
     "(kicad_symbol_lib\n  (symbol \"x\" (symbol \"dev\"))\n  (property \"dev\")\n  {SYM}\n)\n"},
    {"unquoted_name", "dev", "(kicad_symbol_lib (symbol dev (pin)))", "(kicad_symbol_lib {SYM})"},
    {"escapes_in_name", "dev", "(kicad_symbol_lib\n  (symbol \"d\\ev\")\n)\n",
     "(kicad_symbol_lib\n  {SYM}\n)\n"},
    {"first_of_two_namesakes", "dev", "(kicad_symbol_lib (symbol \"dev\") (symbol \"dev\"))",
     "(kicad_symbol_lib {SYM} (symbol \"dev\"))"},
    {"white_space_around", "dev", "\n  (kicad_symbol_lib)\n\n", "\n  (kicad_symbol_lib\n  {SYM}\n)\n\n"},
    // A line whose first non-blank byte is '#' is white space to KiCad,
    // whatever it holds; a '#' after other text is part of an atom.
    {"commented_out_namesake", "dev",
     "(kicad_symbol_lib (version 20211014)\n#  (symbol \"dev\" (pin)\n  #  )\n  (symbol \"x\")\n)\n",
     "(kicad_symbol_lib (version 20211014)\n#  (symbol \"dev\" (pin)\n  #  )\n  (symbol \"x\")\n  {SYM}\n)\n"},
    {"parenthesis_and_quote_in_comments", "dev",
     "(kicad_symbol_lib\n  (symbol \"dev\" (in_bom yes) (on_board yes)\n    # 5\" LCD :)\n"
     "\t# (((\n    (pin passive line)\n# ) ) )\n  )\n)\n",
     "(kicad_symbol_lib\n  {SYM}\n)\n"},
    {"hash_after_text", "dev", "(kicad_symbol_lib\n  (symbol \"dev\" #(pin) a#)\n)\n",
     "(kicad_symbol_lib\n  {SYM}\n)\n"},
    {"comment_before_the_closing", "dev", "# made by hand (\n(kicad_symbol_lib\n  (symbol \"x\")\n# end )\n)\n",
     "# made by hand (\n(kicad_symbol_lib\n  (symbol \"x\")\n# end )\n  {SYM}\n)\n"},
    {"commented_out_root", "dev", "# (kicad_symbol_lib)\n", "", "not a KiCad symbol library (line 1)"},
    {"comment_to_the_end", "dev", "(kicad_symbol_lib\n  (symbol \"x\"\n  # )\n", "",
     "not a KiCad symbol library (line 2)"},
    // A lone CR is white space, not a line break; a file that holds no LF
    // gets lone CRs.
    {"cr_only_new_symbol", "dev", "(kicad_symbol_lib (version 20211014)\r  (symbol \"x\")\r)\r",
     "(kicad_symbol_lib (version 20211014)\r  (symbol \"x\")\r  {SYM}\r)\r"},
    {"cr_only_symbol", "x", "(kicad_symbol_lib\r  (symbol \"x\")\r)", "(kicad_symbol_lib\r  {SYM}\r)"},
    {"hash_after_a_lone_cr", "dev", "(kicad_symbol_lib\n  (symbol \"dev\" (a)\r#)\n)\n",
     "(kicad_symbol_lib\n  {SYM}\n)\n"},
    // A refusal names the line of the first byte that cannot be part of a
    // library, or of the innermost list or string a text ends in.
    {"other_root", "dev", "(kicad_sch (version 20211123))\n", "",
     "not a KiCad symbol library (line 1)"},
    {"root_on_line_2", "dev", "\n (\n\tkicad_sch)\n", "", "not a KiCad symbol library (line 3)"},
    {"legacy_text", "dev", legacy_library, "", "not a KiCad symbol library (line 1)"},
    {"unclosed_root", "dev", "(kicad_symbol_lib (symbol \"x\")\n", "",
     "not a KiCad symbol library (line 1)"},
    {"unclosed_symbol", "dev", "(kicad_symbol_lib\n  (symbol \"x\")\n  (symbol \"dev\"\n    (pin)\n", "",
     "not a KiCad symbol library (line 3)"},
    {"unclosed_inner_list", "dev",
     "(kicad_symbol_lib\n  (symbol \"dev\"\n    (pin (at 0 0)\n    (property \"a\")\n  )\n", "",
     "not a KiCad symbol library (line 2)"},
    {"unended_string", "dev", "(kicad_symbol_lib\n (symbol \"x\" (property \"a)))\n))\n", "",
     "not a KiCad symbol library (line 2)"},
    {"unended_top_string", "dev", "(kicad_symbol_lib\n\n \"x)\n", "",
     "not a KiCad symbol library (line 3)"},
    // KiCad ends a string with its line, and refuses it unclosed there.
    {"string_across_lines", "dev", "(kicad_symbol_lib\n  (symbol \"x\" (property \"a\nb\"))\n)\n", "",
     "not a KiCad symbol library (line 2)"},
    {"escaped_line_feed", "dev", "(kicad_symbol_lib\n  (symbol \"x\" (property \"a\\\nb\"))\n)\n", "",
     "not a KiCad symbol library (line 2)"},
    {"top_string_across_lines", "dev", "(kicad_symbol_lib\n \"x\n\")\n", "",
     "not a KiCad symbol library (line 2)"},
    {"text_after_root", "dev", "(kicad_symbol_lib)\n(kicad_symbol_lib)\n", "",
     "not a KiCad symbol library (line 2)"},
    {"blank_file", "dev", " \n", "", "not a KiCad symbol library (line 1)"},
};

INSTANTIATE_TEST_SUITE_P(kicad6, merging,
                         ::testing::Combine(::testing::Values(library_format::kicad),
                                            ::testing::ValuesIn(kicad_cases)),
                         [](const auto& info) {
                             return std::string(std::get<1>(info.param).label);
                         });

// Adds nothing to scratch_folder; it exists because TEST_F names the suite after its fixture
// class.
class merging_fields : public testing::scratch_folder {};

// The new options change only the symbol's own text: it replaces the old one,
// or joins the library, as it stands in a new library of its own.
TEST_F(merging_fields, every_new_option_keeps_the_rest_of_the_library) {
    // All four combinations run in one test and so in one folder, which means files from an
    // earlier pass are still there. The library is written afresh in each pass for that reason.
    for (const bool kicad : {false, true}) {
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (kicad ? "kicad" : "legacy") << ' ' << replacing);
            const std::string file = kicad ? "lib.kicad_sym" : "lib.lib";
            const std::string library = kicad ? kicad_library : legacy_library;
            write_file(file, library);
            std::vector<std::string> args{"--quiet", "--type", "BLOCK", "--name",
                                          replacing ? "first" : "dev", "--reference", "IC",
                                          "--footprint", "Pkg:SO-8", "--datasheet", "https://x.y/z.pdf",
                                          "--fp_filters", "SO*  DIP*"};
            // These two options are passed for the KiCad format only. They are appended before the
            // pin names, which have to end the argument list.
            if (kicad) args.insert(args.end(), {"--description", "a part", "--keywords", "k"});
            args.insert(args.end(), {"VCC", "IN", "GND", "NC"});
            // Copied before either list gets its `--library`, so both runs have identical options
            // and pins and differ only in the file they write to.
            std::vector<std::string> fresh = args;
            fresh.insert(fresh.begin(), {"--library", kicad ? "new.kicad_sym" : "new.lib"});
            args.insert(args.begin(), {"--library", file});
            // fresh[1] is the path just inserted after `--library`. The pass before, in the same
            // format, left a library holding "dev" there; if it stayed, the search below would
            // find that symbol first instead of "first". Removing a file that does not exist is
            // not an error.
            std::filesystem::remove(fresh[1]);
            ASSERT_EQ(run_program(fresh).status, 0);
            ASSERT_EQ(run_program(args).status, 0);

            const std::string made = read_file(kicad ? "new.kicad_sym" : "new.lib");
            const std::string begin = kicad ? "(symbol \"" : "DEF ";
            const std::string end = kicad ? "\n  )" : "ENDDEF";
            const std::size_t from = made.find(begin);
            // Takes the symbol from its first keyword through its end marker, the same extent
            // replaced() cuts out of the library. The new library holds just one symbol, so the
            // first match is the right one.
            const std::string sym = made.substr(from, made.find(end, from) + end.size() - from);
            const std::string expected =
                replacing ? replaced(library, begin + "first", end)
                          : kicad ? inserted(library, ")", "  {SYM}\n")
                                  : inserted(library, "#\n#End Library", "#\n#dev\n#\n{SYM}\n");
            std::string with_symbol = expected;
            with_symbol.replace(with_symbol.find("{SYM}"), 5, sym);
            EXPECT_EQ(read_file(file), with_symbol);
        }
    }
}

// A symbol from a table of text numbers, shapes and hidden pins, or of
// several units, goes where one of pin arguments goes, and keeps every other
// byte as well.
struct table_run {
    // Must name the same layout as `type`: this one builds the expected symbol in the test, while
    // `type` is passed to the program.
    symbol_layout layout;
    std::string_view type;
    std::string table;
};

// Rows may stop short of the header, as the first does with four fields for five columns, and a
// field may be left blank, as the shape of EP is. The column order also differs between the two
// tables.
const table_run table_runs[] = {
    {symbol_layout::DIL, "DIL",
     "pin,name,type,shape,hidden\nA1,CLK,input,clock\nEP,GND,power_in,,yes\n3,~OE,input,I\n"},
    {symbol_layout::BLOCK, "BLOCK",
     "number,name,type,unit,side\n1,OUT,output,A\n2,IN,input,A,right\n3,VCC,power_in,P\n"
     "4,GND,power_in,P\n5,OUT,output,B\n6,IN,input,B\n"},
};

// Builds the expected symbol by calling the parser, the builder and the writer directly, then
// compares that with what the program makes of the same table. As in symbol_text(), the point is
// where the text lands, not its content.
std::string table_symbol_text(const table_run& run, library_format format, std::string_view name,
                              bool crlf) {
    pin_list list;
    list.table = run.table;
    // A true result means failure here and for build_symbol(). EXPECT is used because GoogleTest's
    // ASSERT macros return without a value and so cannot stand in a function that returns a
    // string.
    EXPECT_FALSE(parse_pin_table("t.csv", run.layout == symbol_layout::BLOCK, list));
    symbol_request request;
    request.name = name;
    request.layout = run.layout;
    request.pins = list.pins;
    request.max_name_strlen = list.max_name_strlen;
    request.unit_names = list.units;
    request.lines = list.lines;
    request.alternates = list.alternates_by_pin();
    symbol sym;
    EXPECT_FALSE(build_symbol(request, sym));
    splice in_place;
    // The indent is left at its default, which fits only cases that set none; the ones chosen for
    // merging_a_table all leave it empty.
    in_place.replaces = true;
    text_sink out;
    // The second argument, for lone CRs, can be false because each library chosen for this suite
    // contains LF.
    out.use_line_end(crlf, false);
    if (format == library_format::kicad)
        write_kicad_symbol(out, sym, in_place);
    else
        write_legacy_symbol(out, sym, in_place);
    return std::string(out.text());
}

// A fixture of its own, though the parameter type is the same as for `merging`: tests of one suite
// share its instantiations, and this suite must run on a few selected cases only.
class merging_a_table : public testing::scratch_folder,
                        public ::testing::WithParamInterface<std::tuple<library_format, merge_case>> {};

TEST_P(merging_a_table, puts_the_symbol_in_its_place_and_keeps_every_other_byte) {
    const auto& [format, c] = GetParam();
    const std::string file = format == library_format::kicad ? "lib.kicad_sym" : "lib.lib";
    for (const table_run& run : table_runs) {
        SCOPED_TRACE(run.type);
        // Restores the library for each table, since the pass before has already put its symbol
        // in.
        write_file(file, c.library);
        write_file("t.csv", run.table);
        const std::vector<std::string> args{"--quiet",          "--type", std::string(run.type),
                                            "--name",           std::string(c.name),
                                            "--library",        file,
                                            "--pins",           "t.csv"};
        // There is no branch for refusals here, so the cases given to this suite must have a
        // non-empty `expected`.
        ASSERT_EQ(run_program(args).status, 0);
        std::string expected = c.expected;
        // Looking for CR LF anywhere is enough, because the chosen libraries use one kind of line
        // end throughout.
        const bool crlf = c.library.find("\r\n") != std::string::npos;
        expected.replace(expected.find("{SYM}"), 5, table_symbol_text(run, format, c.name, crlf));
        EXPECT_EQ(read_file(file), expected);
        ASSERT_EQ(run_program(args).status, 0);
        EXPECT_EQ(read_file(file), expected);
    }
}

// For each format: a symbol replaced, a symbol added, and one CR LF library, where the legacy
// entry adds a symbol and the KiCad entry replaces one. The indexes depend on the order of the
// case arrays.
INSTANTIATE_TEST_SUITE_P(
    both, merging_a_table,
    ::testing::Values(std::tuple{library_format::legacy, legacy_cases[0]},
                      std::tuple{library_format::legacy, legacy_cases[3]},
                      std::tuple{library_format::legacy, legacy_cases[6]},
                      std::tuple{library_format::kicad, kicad_cases[0]},
                      std::tuple{library_format::kicad, kicad_cases[3]},
                      std::tuple{library_format::kicad, kicad_cases[5]}),
    [](const auto& info) {
        // The format has to be in the name: both arrays supply "first_symbol" and "new_symbol",
        // and GoogleTest rejects duplicate names within one instantiation.
        return std::string(std::get<0>(info.param) == library_format::kicad ? "kicad_" : "legacy_") +
               std::string(std::get<1>(info.param).label);
    });

}  // namespace
}  // namespace pinwright
