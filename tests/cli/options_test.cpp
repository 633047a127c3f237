/*
 * Hands command lines to read_options and compares the settings it fills in, or the reason it
 * gives for a refusal, with what is expected. Each list begins with the program's name and goes
 * through find_options first, whose result read_options takes beside the same list. The
 * table-driven suites share one shape: a case struct, a PrintTo that shows the case as a command
 * line, a fixture class without state, and a table of cases. Plain tests at the end of a suite
 * cover longer lines, where many options meet. Nothing here touches a file, so library and table
 * paths are only text.
 */
#include <gtest/gtest.h>

#include "support.h"

#include <string_view>
#include <vector>

#include "cli/options.h"

namespace pinwright {
namespace {

// An accepted command line, without the program's name, and the settings it must give. The
// library's path has no field of its own, because the test derives it from the name.
struct options_case {
    std::vector<std::string_view> args;
    // Index in the full list, program name included, at which the pins begin: 1 with no options, 5
    // after two options that take a value. It comes from counting option slots and not from
    // looking for the first pin, so "a b --quiet" gives 2, which is where "b" stands.
    int start;
    std::string_view name;
    symbol_layout type;
    bool quiet;
    bool auto_types;
    // Empty where no warning is due. A warning goes with accepted options, so it is compared
    // beside the settings and not as a rejection.
    std::string_view warning;
};

// GoogleTest finds this overload through the argument's namespace and prints a failing case with
// it, in place of a dump of the struct's bytes.
void PrintTo(const options_case& c, std::ostream* os) { *os << testing::command_line(c.args); }

// TestWithParam fixes the type of the parameter, so each kind of case needs a fixture class of its
// own.
class reading_options : public ::testing::TestWithParam<options_case> {};

TEST_P(reading_options, fills_the_settings_and_counts_the_slots) {
    const options_case& c = GetParam();
    // The program's name takes slot 0, as in argv, which is why the expected starts are one more
    // than the slots the options take.
    std::vector<std::string_view> args{"pinwright"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run_settings settings;
    const options_outcome outcome = read_options(args, find_options(args), settings);
    // The reason is read only when the assertion fails, since GoogleTest does not evaluate the
    // streamed text otherwise; on success there is no rejection to dereference.
    ASSERT_FALSE(outcome.rejection) << outcome.rejection->reason;
    EXPECT_EQ(settings.start, c.start);
    EXPECT_EQ(settings.name, c.name);
    // Without --library the path follows the device name: "my_simple_device.lib", or "output.lib"
    // by default. The case named "--library" must give "--library.lib" and not "x.lib", which
    // shows that the name was not taken for the option.
    EXPECT_EQ(settings.libname, std::string(c.name) + ".lib");
    EXPECT_EQ(settings.type, c.type);
    EXPECT_EQ(settings.quiet, c.quiet);
    EXPECT_EQ(settings.auto_types, c.auto_types);
    EXPECT_EQ(outcome.warning, c.warning);
}

constexpr auto DIL = symbol_layout::DIL;
constexpr auto QUAD = symbol_layout::QUAD;
constexpr auto LINE = symbol_layout::LINE;
// An unknown layout is not refused: the run goes on with DIL and this text, so the settings are
// still filled in.
constexpr std::string_view unknown = "Warning: unknown --type. setting DIL as default";

// Option names and layouts match in any letter case. A flag takes one slot and an option with a
// value two, and repeats count again, so "--quiet --quiet a" starts at 2 and not 3 only if the
// count is by distinct option; here the expected value is what holds. A value is taken whatever it
// looks like: in "--name --type QUAD a b" the name is "--type", the layout stays DIL and the pins
// start at 3, with "QUAD".
INSTANTIATE_TEST_SUITE_P(
    cases, reading_options,
    ::testing::Values(
        options_case{{"a", "b"}, 1, "output", DIL, false, false, ""},
        options_case{{"--name", "my_simple_device", "--type", "QUAD", "p"},
                     5, "my_simple_device", QUAD, false, false, ""},
        options_case{{"--type", "quad", "a"}, 3, "output", QUAD, false, false, ""},
        options_case{{"--TYPE", "Line", "a"}, 3, "output", LINE, false, false, ""},
        options_case{{"--type", "dil", "a"}, 3, "output", DIL, false, false, ""},
        options_case{{"--type", "Foo", "a", "b"}, 3, "output", DIL, false, false, unknown},
        options_case{{"--quiet", "--Auto_Pin_Type", "a"}, 3, "output", DIL, true, true, ""},
        // Options after the pins are obeyed, but the pin list still starts at
        // the slot count.
        options_case{{"a", "b", "--quiet"}, 2, "output", DIL, true, false, ""},
        options_case{{"--quiet", "--quiet", "a"}, 2, "output", DIL, true, false, ""},
        options_case{{"--name", "--quiet", "a", "b"}, 3, "--quiet", DIL, false, false, ""},
        options_case{{"--name", "--type", "QUAD", "a", "b"}, 3, "--type", DIL, false, false, ""},
        options_case{{"--name", "1", "1", "x"}, 3, "1", DIL, false, false, ""},
        // A device name of "--library" is not the option, and steps over the
        // argument after it as the option would.
        options_case{{"--name", "--library", "x.lib", "a"}, 3, "--library", DIL, false, false, ""},
        options_case{{"--name", "caf\xC3\xA9~x", "a"}, 3, "caf\xC3\xA9~x", DIL, false, false, ""}));

// A command line that must be refused, and the whole text of the reason, so a change of wording
// shows up here too.
struct rejection_case {
    std::vector<std::string_view> args;
    // How the offending text is shown depends on the message. Those about white space, a leading
    // "~" and a double quote repeat the name as it was typed, even a tab or a stray byte, while
    // those about UTF-8, control bytes and field values write the bytes at fault as \xNN. Valid
    // UTF-8 beside a stray byte stays as it is.
    std::string_view message;
};

void PrintTo(const rejection_case& c, std::ostream* os) { *os << testing::command_line(c.args); }

class rejecting_options : public ::testing::TestWithParam<rejection_case> {};

TEST_P(rejecting_options, stops_with_one_line) {
    const rejection_case& c = GetParam();
    std::vector<std::string_view> args{"pinwright"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run_settings settings;
    const options_outcome outcome = read_options(args, find_options(args), settings);
    // Has to be an ASSERT, because the next line dereferences the rejection.
    ASSERT_TRUE(outcome.rejection);
    EXPECT_EQ(outcome.rejection->reason, c.message);
}

// Where a line has more than one thing wrong, the expected message fixes which check comes first.
// White space in a name goes before a leading "~", and that before a double quote or bad UTF-8. A
// missing --type value goes before a wrong library suffix, and the suffix before a missing --pins
// value. --description is named before --keywords although it was typed after it. Literals such as
// "\xb5" "A" are split because a hex escape would otherwise take in the letter after it.
INSTANTIATE_TEST_SUITE_P(
    cases, rejecting_options,
    ::testing::Values(
        rejection_case{{"a", "--name"}, "missing value for --name... use --help to get options"},
        rejection_case{{"--quiet", "--type"},
                       "missing value for --type... use --help to get options"},
        rejection_case{{"--name", "", "a"},
                       "Device name cannot be empty or contain white space: \"\""},
        rejection_case{{"--name", "my dev", "a"},
                       "Device name cannot be empty or contain white space: \"my dev\""},
        rejection_case{{"--name", "a\tb", "a"},
                       "Device name cannot be empty or contain white space: \"a\tb\""},
        rejection_case{{"--name", "a\r", "a"},
                       "Device name cannot be empty or contain white space: \"a\r\""},
        rejection_case{{"--name", "a\nb", "a"},
                       "Device name cannot be empty or contain white space: \"a\nb\""},
        // The legacy format reads a leading "~" as "value hidden" and ends the
        // quoted name field at a '"'.
        rejection_case{{"--name", "~x", "a"}, "Device name cannot begin with \"~\": \"~x\""},
        rejection_case{{"--name", "~", "a"}, "Device name cannot begin with \"~\": \"~\""},
        rejection_case{{"--name", "a\"b", "a"},
                       "Device name cannot contain a double quote: \"a\"b\""},
        rejection_case{{"--name", "~\"", "a"}, "Device name cannot begin with \"~\": \"~\"\""},
        rejection_case{{"--name", "~ x", "a"},
                       "Device name cannot be empty or contain white space: \"~ x\""},
        // KiCad reads a library's lines as UTF-8; each stray byte is shown.
        rejection_case{{"--name", "\xb5" "A", "a"}, "Device name must be UTF-8 text: \"\\xB5A\""},
        rejection_case{{"--name", "\xC2\xB5-\xC0\xAF", "a"},
                       "Device name must be UTF-8 text: \"\xC2\xB5-\\xC0\\xAF\""},
        rejection_case{{"--name", "~\xff", "a"}, "Device name cannot begin with \"~\": \"~\xff\""},
        // KiCad refuses a library holding a symbol name with any of these;
        // a control byte is shown, not sent to the terminal.
        rejection_case{{"--name", "A<B", "a"}, "Device name cannot contain \"<\": \"A<B\""},
        rejection_case{{"--name", "A>", "a"}, "Device name cannot contain \">\": \"A>\""},
        rejection_case{{"--name", "A\x01" "B", "a"},
                       "Device name cannot contain \"\\x01\": \"A\\x01B\""},
        rejection_case{{"--name", "\x1b[1mA<", "a"},
                       "Device name cannot contain \"\\x1B\": \"\\x1B[1mA<\""},
        rejection_case{{"--name", "A\x7f", "a"}, "Device name cannot contain \"\\x7F\": \"A\\x7F\""},
        rejection_case{{"a", "--library"},
                       "missing value for --library... use --help to get options"},
        rejection_case{{"--library", "parts.kicad", "a"},
                       "Library must end in .lib or .kicad_sym: \"parts.kicad\""},
        rejection_case{{"--library", "", "a"}, "Library must end in .lib or .kicad_sym: \"\""},
        rejection_case{{"--library", "lib", "a"}, "Library must end in .lib or .kicad_sym: \"lib\""},
        // The name and the layout are looked at first.
        rejection_case{{"--library", "x", "--name", "~x", "a"},
                       "Device name cannot begin with \"~\": \"~x\""},
        rejection_case{{"--library", "x", "--type"},
                       "missing value for --type... use --help to get options"},
        rejection_case{{"--quiet", "--pins"}, "missing value for --pins... use --help to get options"},
        rejection_case{{"--library", "x", "--pins"},
                       "Library must end in .lib or .kicad_sym: \"x\""},
        // The field options, after --pins, in table order, each with its checks.
        rejection_case{{"--pins", "t.csv", "--footprint"},
                       "missing value for --footprint... use --help to get options"},
        rejection_case{{"--pins"}, "missing value for --pins... use --help to get options"},
        rejection_case{{"--footprint", "a\"b", "--reference"},
                       "missing value for --reference... use --help to get options"},
        rejection_case{{"--reference", "U1", "a"}, "Reference must be letters: \"U1\""},
        rejection_case{{"--reference", "#", "a"}, "Reference must be letters: \"#\""},
        rejection_case{{"--reference", "ABCDEFGHI", "a"},
                       "Reference must be letters: \"ABCDEFGHI\""},
        rejection_case{{"--reference", "\xC3\x9C", "a"},
                       "Reference must be letters: \"\xC3\x9C\""},
        rejection_case{{"--datasheet", "x", "--footprint", "say \"hi\"\t\x7F", "a"},
                       "Field value cannot hold that character: \"say \\x22hi\\x22\\x09\\x7F\""},
        // Not UTF-8: a lone continuation byte, an overlong form, a surrogate,
        // a cut sequence; each of its bytes is shown.
        rejection_case{{"--datasheet", "\x80\xC0\xAF\xED\xA0\x80\xE2\x82", "a"},
                       "Field value cannot hold that character: "
                       "\"\\x80\\xC0\\xAF\\xED\\xA0\\x80\\xE2\\x82\""},
        rejection_case{{"--description", "\x01", "--library", "x.kicad_sym", "a"},
                       "Field value cannot hold that character: \"\\x01\""},
        rejection_case{{"--description", "timer", "a"}, "--description needs a .kicad_sym library"},
        // Pin arguments have no package; checked before the field options.
        rejection_case{{"--package", "TQFP32", "--library", "o2.kicad_sym", "A", "B", "C"},
                       "--package needs a Microchip device file"},
        rejection_case{{"--description", "timer", "--package", "TQFP32", "A"},
                       "--package needs a Microchip device file"},
        rejection_case{{"--keywords", "555", "--library", "x.LIB", "a"},
                       "--keywords needs a .kicad_sym library"},
        rejection_case{{"--keywords", "555", "--description", "t", "a"},
                       "--description needs a .kicad_sym library"}));

// A plain TEST may share the fixture's name: the parameterized tests are registered as
// cases/reading_options, so the two suites do not clash.
TEST(reading_options, takes_the_field_options_as_they_stand) {
    // The pin "a" stands at 16: the program's name and the flag --KLC take one slot each, and
    // seven options with a value take two each. The library has to be a .kicad_sym one here, or
    // --description would be refused.
    const std::vector<std::string_view> args{
        "pinwright",   "--KLC",        "--fp_filters", " SOIC*  DIP* ", "--reference", "#pwr",
        "--footprint", "Pkg:SO-8",    "--datasheet",  "caf\xC3\xA9 \xF0\x9F\x98\x80", "--library",
        "p.kicad_sym", "--description", " Timer ",  "--keywords",  "",            "a"};
    run_settings settings;
    const options_outcome outcome = read_options(args, find_options(args), settings);
    ASSERT_FALSE(outcome.rejection) << outcome.rejection->reason;
    EXPECT_TRUE(settings.klc);
    EXPECT_EQ(settings.start, 16);
    EXPECT_EQ(settings.texts.reference, "#pwr");
    EXPECT_EQ(settings.texts.footprint, "Pkg:SO-8");
    // A field value may hold a blank, which a device name may not, and UTF-8 sequences of two and
    // four bytes.
    EXPECT_EQ(settings.texts.datasheet, "caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(settings.texts.description, " Timer ");
    EXPECT_EQ(settings.texts.keywords, "");
    // The blanks at both ends and the doubled one inside are kept; nothing is trimmed or joined on
    // the way into the settings.
    EXPECT_EQ(settings.texts.footprint_filters, " SOIC*  DIP* ");

    // Empty values are no option at all, even where the option would be refused.
    const std::vector<std::string_view> empty{"pinwright", "--reference", "", "--description", "",
                                              "--type", "block", "a"};
    // No library is given here, so a --description with text in it would be refused, and the
    // reference has to keep its default instead of becoming empty.
    run_settings defaults;
    ASSERT_FALSE(read_options(empty, find_options(empty), defaults).rejection);
    EXPECT_EQ(defaults.texts.reference, "U");
    EXPECT_EQ(defaults.type, symbol_layout::BLOCK);
    // Empty values still take up their slots: 1 for the program's name and 2 for each of three
    // options make 7.
    EXPECT_EQ(defaults.start, 7);
}

// The argument after --pins is the table's path even when it reads like a flag, so "--quiet" must
// end up as the path and leave quiet unset.
TEST(reading_options, takes_the_pin_table_and_its_two_slots) {
    const std::vector<std::string_view> args{"pinwright", "--pins", "--quiet", "--type", "quad"};
    run_settings settings;
    ASSERT_FALSE(read_options(args, find_options(args), settings).rejection);
    ASSERT_TRUE(settings.pin_table);
    EXPECT_EQ(*settings.pin_table, "--quiet");
    EXPECT_FALSE(settings.quiet);
    EXPECT_EQ(settings.type, symbol_layout::QUAD);
    // 1 + 2 + 2 is also the size of the list, so no pin arguments are left over beside the table.
    EXPECT_EQ(settings.start, 5);
}

// A command line with --library, and the path, format and start of the pins it must give. The path
// is compared as typed, letter case included.
struct library_case {
    std::vector<std::string_view> args;
    int start;
    std::string_view libname;
    library_format format;
};

void PrintTo(const library_case& c, std::ostream* os) { *os << testing::command_line(c.args); }

class choosing_a_library : public ::testing::TestWithParam<library_case> {};

TEST_P(choosing_a_library, takes_the_path_and_its_format_from_the_suffix) {
    const library_case& c = GetParam();
    std::vector<std::string_view> args{"pinwright"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run_settings settings;
    const options_outcome outcome = read_options(args, find_options(args), settings);
    ASSERT_FALSE(outcome.rejection) << outcome.rejection->reason;
    EXPECT_EQ(settings.start, c.start);
    EXPECT_EQ(settings.libname, c.libname);
    EXPECT_EQ(settings.format, c.format);
    // Expected for both formats: it goes with the option and not with the suffix.
    EXPECT_TRUE(settings.add_to_library);
}

constexpr auto legacy = library_format::legacy;
constexpr auto kicad = library_format::kicad;

// The suffix is matched in any letter case while the path keeps its own, as "sub/Lib.KiCad_Sym"
// does. A path that is nothing but the suffix is enough, and an option before --library only moves
// the start, from 3 to 5.
INSTANTIATE_TEST_SUITE_P(
    cases, choosing_a_library,
    ::testing::Values(
        library_case{{"--library", "parts.kicad_sym", "a"}, 3, "parts.kicad_sym", kicad},
        library_case{{"--LIBRARY", "sub/Lib.KiCad_Sym", "a"}, 3, "sub/Lib.KiCad_Sym", kicad},
        library_case{{"--name", "x", "--library", "old.LIB", "a"}, 5, "old.LIB", legacy},
        library_case{{"--library", ".lib", "a"}, 3, ".lib", legacy},
        // The library's path is stepped over like a device name: never an option.
        library_case{{"--library", "--quiet.lib", "a"}, 3, "--quiet.lib", legacy}));

}  // namespace
}  // namespace pinwright
