// --print_table: the pins as the program read them, as a table that
// gives the same library when it is read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support.h"

namespace pinwright {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::read_file;
using testing::run_program;
using testing::write_file;

// The label becomes the test's name, so it must be unique and hold just letters, digits and
// underscores. The out text is compared whole, line ends included.
struct print_case {
    std::string label;
    std::vector<std::string> args;
    std::string table;  // pins.csv, when not empty
    std::string out;
};

void PrintTo(const print_case& c, std::ostream* os) { *os << c.label; }

// The folder fixture already derives from the framework's Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class printing_a_table : public testing::scratch_folder,
                         public ::testing::WithParamInterface<print_case> {};

TEST_P(printing_a_table, shows_the_pins_and_writes_nothing) {
    const print_case& c = GetParam();
    if (!c.table.empty()) write_file("pins.csv", c.table);
    write_file("broken.kicad_sym", "(kicad_symbol_lib (symbol");
    // Listed after both writes, so the inputs stand in both listings and a difference can come
    // only from the run. Names alone are compared, hence the separate look at the broken library's
    // text below.
    const std::vector<std::string> before = entries(".");
    const testing::run_result result = run_program(c.args);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(entries("."), before);
    EXPECT_EQ(read_file("broken.kicad_sym"), "(kicad_symbol_lib (symbol");
}

const std::vector<std::string> from_table{"--print_table", "--pins", "pins.csv"};

// Takes its first list by value, so from_table can be extended without changing the shared
// constant. The order of the two lists is the order on the command line: with({"--type", "BLOCK"},
// from_table) puts the option before --print_table, the other way round after pins.csv.
std::vector<std::string> with(std::vector<std::string> args,
                              const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The quoting case shows when a printed field needs quotes: it holds a comma or a quote, or it is
// a number that starts with #, which would otherwise read as a comment. So A# stays bare, and u"2,
// whose quote stands inside an unquoted field, prints as "u""2". An alternate's parts are dropped
// from the end when they match the pin's: with the pin's shape clock, E:input:clock prints as
// E:input and C:: as C, while D::line keeps its empty type to hold the shape's place.
INSTANTIATE_TEST_SUITE_P(
    runs, printing_a_table,
    ::testing::Values(
        // A side is a word or its letter, in any case, and prints as the word.
        print_case{"sides_as_words_and_letters", with({"--type", "BLOCK"}, from_table),
                   "number,name,side\n1,A,Left\n2,B,r\n3,C,T\n4,D,bottom\n5,E,\n",
                   "number,name,side\n1,A,left\n2,B,right\n3,C,top\n4,D,bottom\n5,E,\n"},
        // No progress line, not even the empty one before it.
        print_case{"unused_columns_left_out", from_table,
                   "number,name,type,shape,hidden\n1,A\n2,B,,line,no\n",
                   "number,name\n1,A\n2,B\n"},
        // Only a type the table gives, so that the name still decides the
        // others' when it is read back.
        print_case{"type_only_where_given", from_table,
                   "number,name,type\n1,NC\n2,VCC,W\n3,X,output\n",
                   "number,name,type\n1,NC,\n2,VCC,power_in\n3,X,output\n"},
        // Lines in the order the table gave them, so that units are
        // numbered again as they were, though the pins stand in number order.
        print_case{"every_column_in_line_order", with(from_table, {"--type", "block"}),
                   "# a comment\npin,unit,alternates,name,hidden,side,shape,type\n"
                   "3,B,,OUT,,R,I,O\n2,A,TX:O RX:I:clock,PA0,yes,,,B\n1,A,Z::X,IN,1,left,,\n",
                   "number,name,type,side,shape,hidden,unit,alternates\n"
                   "3,OUT,output,right,inverted,,B,\n"
                   "2,PA0,bidirectional,,,yes,A,RX:input:clock TX:output\n"
                   "1,IN,,left,,yes,A,Z::non_logic\n"},
        // An alternate's type and shape where they are not the pin's own.
        print_case{"alternates_against_the_pins_type", from_table,
                   "number,name,type,alternates\n1,A,input,B:input C:output D\n2,E,,F:passive G\n",
                   "number,name,type,alternates\n1,A,input,B C:output D\n2,E,,F:passive G\n"},
        print_case{"alternates_against_the_pins_shape", from_table,
                   "number,name,shape,alternates\n1,A,clock,B C:: D::line E:input:clock\n",
                   "number,name,shape,alternates\n1,A,clock,B C D::line E:input\n"},
        print_case{"quoted_where_it_must_be", with(from_table, {"--type", "BLOCK"}),
                   "number,name,unit,alternates\n\"#1\",\"a,b\",\"u,1\",\"X,Y\"\n"
                   "2,\"\"\"q\",u\"2,Q\"Z\nA#,x\"y,3,\n",
                   "number,name,unit,alternates\n\"#1\",\"a,b\",\"u,1\",\"X,Y\"\n"
                   "2,\"\"\"q\",\"u\"\"2\",\"Q\"\"Z\"\nA#,\"x\"\"y\",3,\n"},
        print_case{"pin_arguments", {"--print_table", "A", "~B", ""}, "",
                   "number,name\n1,A\n2,~B\n3,\n"},
        print_case{"numbered_pin_arguments", {"--print_table", "2", "B", "1", "A"}, "",
                   "number,name\n1,A\n2,B\n"},
        // The library is neither read nor written, nor is the legacy
        // format's refusal of alternates made.
        print_case{"library_not_read", with(from_table, {"--library", "broken.kicad_sym"}),
                   "1,A\n", "number,name\n1,A\n"},
        print_case{"legacy_with_alternates", from_table, "number,name,alternates\n1,A,B\n",
                   "number,name,alternates\n1,A,B\n"},
        print_case{"warning_before_it", with(from_table, {"--type", "round"}), "1,A\n",
                   "Warning: unknown --type. setting DIL as default\nnumber,name\n1,A\n"}),
    [](const auto& info) { return info.param.label; });

class print_table_option : public testing::scratch_folder {};

// Both runs fail before a table is printed. Their messages come without the empty first line that
// a refusal shows in a run with neither --print_table nor --quiet.
TEST_F(print_table_option, keeps_the_checks_of_the_options_and_the_table) {
    write_file("pins.csv", "1,A,inout\n");
    const testing::run_result bad_table = run_program(from_table);
    EXPECT_EQ(bad_table.status, 1);
    EXPECT_EQ(bad_table.out, "pins.csv line 1: unknown pin type \"inout\"\n");
    // With no --library the run is for the legacy output.lib, so the option is refused although
    // printing would write no library.
    const testing::run_result bad_option =
        run_program({"--print_table", "--description", "timer", "A"});
    EXPECT_EQ(bad_option.status, 1);
    EXPECT_EQ(bad_option.out, "--description needs a .kicad_sym library\n");
    EXPECT_EQ(entries("."), std::vector<std::string>{"pins.csv"});
}

// The library a run writes, from a fresh folder; empty when it refuses.
std::string library_of(const std::vector<std::string>& args) {
    // The names are used again from call to call, so a library left by an earlier one would be
    // read as this run's. Removing a name that does not exist is no error.
    for (const char* name : {"new.kicad_sym", "output.lib"}) fs::remove(name);
    if (run_program(args).status != 0) return {};
    // The callers pass new.kicad_sym with --library; without that option a run writes output.lib.
    return read_file(fs::exists("new.kicad_sym") ? "new.kicad_sym" : "output.lib");
}

// Reading the printed table in place of the table gives the same library.
void expect_round_trip(const std::vector<std::string>& options, const std::string& table) {
    write_file("pins.csv", table);
    const testing::run_result printed = run_program(with(from_table, options));
    const std::string library = library_of(with({"--quiet", "--pins", "pins.csv"}, options));
    // A table the options refuse is refused before it could be printed.
    if (printed.status != 0) {
        EXPECT_EQ(library, "");
        return;
    }
    write_file("printed.csv", printed.out);
    // Printing can succeed where writing is refused, as with alternates and a legacy library. Then
    // library is empty, and the printed table has to be refused as well for the two to agree.
    EXPECT_EQ(library_of(with({"--quiet", "--pins", "printed.csv"}, options)), library)
        << "printed:\n"
        << printed.out;
}

TEST_F(print_table_option, round_trips_every_table_of_the_sources) {
    std::vector<fs::path> tables;
    // directory_iterator does not go down into folders, so parts is named besides its parent.
    for (const std::string folder : {"/doc", "/tests/data", "/tests/data/parts"})
        for (const auto& entry : fs::directory_iterator(PINWRIGHT_SOURCE_DIR + folder))
            if (entry.path().extension() == ".csv") tables.push_back(entry.path());
    // Without a floor the test would pass on folders that hold no tables at all.
    ASSERT_GE(tables.size(), 15u);
    for (const fs::path& table : tables) {
        SCOPED_TRACE(table.filename().string());
        const std::string text = read_file(table);
        expect_round_trip({"--type", "BLOCK", "--library", "new.kicad_sym"}, text);
        // No --library here, so this pass goes through the legacy output.lib.
        expect_round_trip({"--type", "QUAD", "--auto_pin_type"}, text);
    }
}

// Tables of every kind of field, and names that need quoting.
std::string generated_table(std::mt19937& random) {
    // The distribution includes both its bounds, hence size() - 1. A list must hold at least one
    // word, as the bound of an empty one would wrap round to the largest size_t.
    const auto pick = [&](const std::vector<std::string>& words) {
        return words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random)];
    };
    // Words go into the line as they stand, so those that need quotes bring them along: "a,b" is
    // one field with a comma, and """q" is the name "q.
    const std::vector<std::string> names{"VCC", "GND", "NC", "PA0", "~RST", "\"a,b\"", "\"\"\"q\"",
                                         "x\"\"y", "", "~", "#", "PB1"};
    const std::vector<std::string> types{"", "input", "W", "output", "no_connect", "B"};
    const std::vector<std::string> sides{"", "left", "R", "top", "bottom"};
    const std::vector<std::string> shapes{"", "clock", "I", "line", "X"};
    const std::vector<std::string> alternates{
        "", "TX", "TX:output RX:I", "\"A,B:input:clock C::line\"", "~X ~Y~:W:", "Z:: Q:O:X"};
    std::string table = "number,name,type,side,shape,hidden,unit,alternates\n";
    const int pins = std::uniform_int_distribution<int>(1, 24)(random);
    std::vector<int> numbers(static_cast<std::size_t>(pins));
    for (int i = 0; i < pins; ++i) numbers[static_cast<std::size_t>(i)] = i + 1;
    // Shuffling 1 to pins gives each number once and mixes the lines, so the order of the lines
    // and that of the numbers can differ.
    std::shuffle(numbers.begin(), numbers.end(), random);
    // Drawn once for a table, so its numbers are either all plain or all text such as P7.
    const bool text_numbers = random() % 3 == 0;
    for (const int number : numbers) {
        table += text_numbers ? "P" : "";
        table += std::to_string(number) + ',' + pick(names) + ',' +
                 pick(types) + ',' + pick(sides) + ',' + pick(shapes) + ',' +
                 pick({"", "yes", "no"}) + ',' + pick({"A", "B", "\"c,d\""}) + ',' +
                 pick(alternates) + '\n';
    }
    return table;
}

TEST_F(print_table_option, round_trips_generated_tables) {
    std::mt19937 random(25);
    for (int round = 0; round < 60; ++round) {
        const std::string table = generated_table(random);
        SCOPED_TRACE(table);
        // The remainder walks through the versions 6 to 10, which gives each of them twelve of the
        // sixty tables.
        expect_round_trip({"--type", "BLOCK", "--library", "new.kicad_sym", "--kicad_version",
                           std::to_string(6 + round % 5)},
                          table);
    }
}

TEST_F(print_table_option, round_trips_pin_lists) {
    // The first list takes its numbers from the places of the names, 1 to 6. The second gives a
    // number and a name in turn, out of number order.
    for (const std::vector<std::string>& pins :
         {std::vector<std::string>{"A", "B,C", "\"D", "#E", "", "~F"},
          std::vector<std::string>{"3", "PC", "1", "PA", "2", "PB,x"}}) {
        SCOPED_TRACE(testing::command_line(pins));
        const std::vector<std::string> options{"--type", "BLOCK", "--library", "new.kicad_sym"};
        const testing::run_result printed = run_program(with(with(options, {"--print_table"}), pins));
        ASSERT_EQ(printed.status, 0);
        write_file("printed.csv", printed.out);
        const std::string library = library_of(with(with(options, {"--quiet"}), pins));
        EXPECT_EQ(library_of(with(options, {"--quiet", "--pins", "printed.csv"})), library);
    }
}

}  // namespace
}  // namespace pinwright
