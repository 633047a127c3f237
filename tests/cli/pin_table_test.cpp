// Pin tables: what a table says about each pin, every way it can be
// refused, and that a table writes what the numbered command line of the
// same pairs writes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support.h"

namespace pinwright {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::lines_of;
using testing::read_file;
using testing::run_program;
using testing::spawn_program;
using testing::write_file;
using namespace std::string_literals;

// Name and type letter of each pin line of a legacy library, in order.
std::vector<std::string> pins_of(const std::string& library) {
    // Pins come back in the order of their lines in the library, which is what lets the cases list
    // them by number.
    std::vector<std::string> pins;
    for (const std::string& line : lines_of(library)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test that does not scan the rest.
        if (line.rfind("X ", 0) != 0) continue;
        std::vector<std::string> words;
        // Splits at blanks. Where two blanks meet, end equals at and no empty word is stored, so
        // the word positions used below do not shift. After the last word end is the line's size,
        // at becomes one more than that, and the loop ends.
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            if (end > at) words.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        // In the legacy format the name is the second word of a pin line and the electrical type
        // the twelfth: "X A 1 0 0 200 R 50 50 1 1 P" gives "A P". A pin line must therefore have
        // at least twelve words.
        pins.push_back(words[1] + " " + words[11]);
    }
    return pins;
}

// A table that must be accepted and the pins it must give. The label becomes part of the test's
// name, so it has to be unique and made of letters, digits and underscores.
struct table_case {
    std::string label;
    std::string table;
    std::vector<std::string> pins;  // "name type" for pins 1, 2, ...
    // Adds --auto_pin_type to the run. It comes last and has a default, so cases that do without
    // it can leave it out.
    bool auto_types = false;
};

void PrintTo(const table_case& c, std::ostream* os) { *os << c.label; }

// scratch_folder already brings in ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that base a second time.
class reading_a_table : public testing::scratch_folder,
                        public ::testing::WithParamInterface<table_case> {};

TEST_P(reading_a_table, gives_each_pin_its_name_and_type) {
    const table_case& c = GetParam();
    write_file("pins.csv", c.table);
    std::vector<std::string> args{"--quiet", "--pins", "pins.csv"};
    if (c.auto_types) args.push_back("--auto_pin_type");
    // The paths are relative, so the test and the program meet in the current folder, and with
    // neither --name nor --library the result is output.lib.
    const testing::run_result result = run_program(args);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    // The order counts too: in "header_and_types" pin 2 comes first in the table, yet PA0, which
    // is pin 1, must be first in the library.
    EXPECT_EQ(pins_of(read_file("output.lib")), c.pins);
}

// Blanks around a field are dropped, and in a line with tabs a comma is part of the name:
// "1\tA,B\tinput" is the pin "A,B". An empty name is written as "~". A missing or blank type gives
// P, but under --auto_pin_type a name that is not known gives U. Type words match in any letter
// case, while single letters must keep theirs, because W is power_in and w is power_out. The s
// suffix keeps a literal whole past its NUL, and the last argument names each test by its label.
INSTANTIATE_TEST_SUITE_P(
    tables, reading_a_table,
    ::testing::Values(
        table_case{"header_and_types",
                   "number,name,type\n2,PA1,output\n1,PA0,input\n3,GND,power_in\n",
                   {"PA0 I", "PA1 O", "GND W"}},
        table_case{"tab_header_any_case", "Pin\tName\n1\tA\n2\tB\n", {"A P", "B P"}},
        table_case{"no_header", "1,A\n2,B", {"A P", "B P"}},
        table_case{"crlf", "number,name\r\n1,A,input\r\n2,B\r\n", {"A I", "B P"}},
        table_case{"cr_only", "number,name\r1,A,input\r\r# c\r2,B\r", {"A I", "B P"}},
        // Comment and blank lines are not text checks' business.
        table_case{"bytes_in_comments", "# \xb5\0\n\n1,\xC2\xB5" "A\n"s, {"\xC2\xB5" "A P"}},
        table_case{"comments_and_blank_lines",
                   "# from the datasheet\n\n   \n  # pins\n1,A\n\n2,B\n", {"A P", "B P"}},
        table_case{"comma_in_a_tab_table", "1\tA,B\tinput\n2\t C,D \n", {"A,B I", "C,D P"}},
        table_case{"spaces_around_fields", " 1 ,  A , Output \n2,B,  \n", {"A O", "B P"}},
        table_case{"empty_name", "1,,input\n2,~\n", {"~ I", "~ P"}},
        table_case{"every_type_word",
                   "1,a,input\n2,b,OUTPUT\n3,c,bidirectional\n4,d,tri_state\n5,e,passive\n"
                   "6,f,unspecified\n7,g,power_in\n8,h,Power_Out\n9,i,open_collector\n"
                   "10,j,open_emitter\n11,k,no_connect\n",
                   {"a I", "b O", "c B", "d T", "e P", "f U", "g W", "h w", "i C", "j E", "k N"}},
        table_case{"every_type_letter",
                   "1,a,I\n2,b,O\n3,c,B\n4,d,T\n5,e,P\n6,f,U\n7,g,W\n8,h,w\n9,i,C\n10,j,E\n11,k,N\n",
                   {"a I", "b O", "c B", "d T", "e P", "f U", "g W", "h w", "i C", "j E", "k N"}},
        // A type given wins over the name's; without one the name decides.
        table_case{"types_over_names",
                   "1,VCC,output\n2,VCC\n3,PA0,\n4,vddout,passive\n",
                   {"VCC O", "VCC W", "PA0 U", "vddout P"},
                   true},
        table_case{"no_types_no_names_known", "1,VCC\n2,PA0\n", {"VCC P", "PA0 P"}},
        // Spreadsheets start a UTF-8 export with a byte-order mark.
        table_case{"byte_order_mark", "\xEF\xBB\xBFnumber,name\n1,A\n", {"A P"}},
        table_case{"byte_order_mark_no_header", "\xEF\xBB\xBF" "1,A\n2,B\n", {"A P", "B P"}}),
    [](const auto& info) { return info.param.label; });

// A table that must be refused. The label names the test, under the same rules as for the accepted
// tables.
struct refusal_case {
    std::string label;
    std::string table;
    std::string message;  // the one line on standard output
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.label; }

class refusing_a_table : public testing::scratch_folder,
                         public ::testing::WithParamInterface<refusal_case> {};

TEST_P(refusing_a_table, says_which_line_and_writes_nothing) {
    const refusal_case& c = GetParam();
    write_file("t.csv", c.table);
    // --quiet keeps the progress lines away, so standard output holds the message and nothing
    // else.
    const testing::run_result result = run_program({"--quiet", "--pins", "t.csv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.message + "\n");
    // What is wrong inside a table is told on standard output; standard error is for tables that
    // cannot be read at all.
    EXPECT_EQ(result.err, "");
    // The table must be the only entry left, so a refused run leaves neither a library nor a
    // temporary file behind.
    EXPECT_EQ(entries("."), std::vector<std::string>{"t.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    tables, refusing_a_table,
    ::testing::Values(
        refusal_case{"too_many_fields", "1,a,input,x\n", "t.csv line 1: expected number,name[,type]"},
        refusal_case{"one_field", "number,name\n1\n", "t.csv line 2: expected number,name[,type]"},
        refusal_case{"leading_zero", "01,a\n", "t.csv line 1: not a pin number: \"01\""},
        refusal_case{"zero", "0,a\n", "t.csv line 1: not a pin number: \"0\""},
        refusal_case{"sign", "+1,a\n", "t.csv line 1: not a pin number: \"+1\""},
        refusal_case{"empty_number", " ,a\n", "t.csv line 1: not a pin number: \"\""},
        // The header is only looked for on the first line that counts.
        refusal_case{"late_header", "1,a\nnumber,b\n", "t.csv line 2: not a pin number: \"number\""},
        // Line numbers count every line of the file, skipped ones too.
        refusal_case{"given_twice", "# c\n\n1,a\n2,b\r\n1,c\n",
                     "t.csv line 5: pin number 1 given twice (first on line 3)"},
        refusal_case{"large_given_twice", "1,a\n99999999999,b\n99999999999,c\n",
                     "t.csv line 3: pin number 99999999999 given twice (first on line 2)"},
        refusal_case{"blank_in_name", "1,a b\n", "Pin name cannot contain white space: \"a b\""},
        // A lone CR ends a line, as LF does, and counts as one.
        refusal_case{"cr_ends_a_line", "1,a\rb,input\n", "t.csv line 2: not a pin number: \"b\""},
        refusal_case{"lines_counted_at_cr", "1,a\r\n2,b\r\r1,c\n",
                     "t.csv line 4: pin number 1 given twice (first on line 1)"},
        // KiCad's legacy reader drops a line it cannot read as UTF-8; the
        // NUL is looked for first, before the fields are.
        refusal_case{"nul_byte", "1,a\n2,A\0B,input\n"s, "t.csv line 2: a NUL byte"},
        refusal_case{"nul_before_bad_bytes", "1,a\xb5\0\n"s, "t.csv line 1: a NUL byte"},
        refusal_case{"windows_1252", "1,\xb5" "A\n", "t.csv line 1: not UTF-8 text"},
        refusal_case{"bad_bytes_before_the_fields", "1,a,b,c\xff\n", "t.csv line 1: not UTF-8 text"},
        refusal_case{"bad_bytes_in_the_header", "number,\xe9\n1,a\n", "t.csv line 1: not UTF-8 text"},
        refusal_case{"surrogate", "1,\xED\xA0\x80\n", "t.csv line 1: not UTF-8 text"},
        refusal_case{"unknown_type", "1,a,inout\n", "t.csv line 1: unknown pin type \"inout\""},
        refusal_case{"letters_keep_their_case", "1,a,p\n", "t.csv line 1: unknown pin type \"p\""},
        // Within a line: the count, the number, a repeat, the name, the type.
        refusal_case{"number_before_name", "01,a b,zz\n", "t.csv line 1: not a pin number: \"01\""},
        refusal_case{"name_before_type", "1,a b,zz\n", "Pin name cannot contain white space: \"a b\""},
        refusal_case{"gap", "1,a\n3,b\n4,c\n", "t.csv: no pin number 2"},
        refusal_case{"beyond_the_count", "1,a\n7,b\n", "t.csv: no pin number 2"},
        refusal_case{"only_comments", "# nothing here\n\n", "no pins declared... use --help to get options"},
        refusal_case{"only_a_header", "number,name,type\n",
                     "no pins declared... use --help to get options"},
        refusal_case{"empty_file", "", "no pins declared... use --help to get options"}),
    [](const auto& info) { return info.param.label; });

class pins_option : public testing::scratch_folder {};

TEST_F(pins_option, is_refused_with_pin_arguments_or_without_a_value) {
    write_file("t.csv", "1,a\n");
    testing::run_result result = run_program({"--pins", "t.csv", "b"});
    EXPECT_EQ(result.status, 1);
    // Without --quiet the output opens with an empty line, which the quiet run below does not
    // have.
    EXPECT_EQ(result.out, "\n--pins cannot be used with pin arguments\n");
    result = run_program({"--quiet", "--pins"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "missing value for --pins... use --help to get options\n");
    // Covers both runs: neither may have written a library.
    EXPECT_EQ(entries("."), std::vector<std::string>{"t.csv"});
}

TEST_F(pins_option, reports_a_table_it_cannot_read_on_standard_error) {
    fs::create_directory("folder.csv");
    for (const auto& [path, reason] :
         {std::pair<std::string, std::string>{"missing.csv", "No such file or directory"},
          {"folder.csv", "Is a directory"}}) {
        const testing::run_result result = run_program({"--quiet", "--pins", path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        // The reasons are the system's own texts for the two errors. They go to standard error,
        // and standard output stays empty.
        EXPECT_EQ(result.err, "Cannot read " + path + ": " + reason + "\n");
    }
    EXPECT_EQ(entries("."), std::vector<std::string>{"folder.csv"});
}

TEST_F(pins_option, reads_standard_input_for_a_dash) {
    // The second argument is the text the program gets on standard input. The pins are out of
    // order on purpose, to show that a stream is sorted by number as a file is.
    testing::run_result result = run_program({"--pins", "-"}, "number,name\n2,B\n1,A,output\n");
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, "\nPins: 2\nSaving library to: output.lib\n");
    EXPECT_EQ(pins_of(read_file("output.lib")), (std::vector<std::string>{"A O", "B P"}));

    // Messages use the dash where they would give the file's name. The output.lib of the first run
    // is still there and is not looked at again.
    result = run_program({"--quiet", "--pins", "-"}, "1,a\n1,b\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "- line 2: pin number 1 given twice (first on line 1)\n");
}

TEST_F(pins_option, refuses_a_table_too_tall_for_kicad) {
    // 239,112 DIL pins reach 5,978,200 mils from the centre; one more is past
    // what KiCad reads back unchanged.
    for (const int count : {239112, 239113}) {
        // The numbers run from 1 without a gap and the names are one letter long, so the number of
        // pins is all that differs between the two runs.
        std::string table;
        for (int i = 1; i <= count; ++i) table += std::to_string(i) + ",p\n";
        write_file("tall.csv", table);
        const testing::run_result result = run_program({"--pins", "tall.csv"});
        if (count == 239112) {
            EXPECT_EQ(result.status, 0) << result.out;
        } else {
            EXPECT_EQ(result.status, 1);
            // The pin count is printed before the size is refused, so it appears in this output
            // although nothing is saved.
            EXPECT_EQ(result.out,
                      "\nPins: 239113\nSymbol too large: its coordinates would not fit the library "
                      "format\n");
        }
        // Removing a file that is not there is no error for fs::remove, so this also works after
        // the refused run.
        fs::remove("output.lib");
    }
}

// However large or endless the table, the run ends with a word and within
// bounded memory: blank and comment lines cost nothing, a table past 256
// MiB is refused, and running out of memory is one more failure.
TEST_F(pins_option, keeps_its_memory_bounded) {
    // Stretching an empty file gives it a size of 268,435,457 bytes, one past the limit, without
    // writing any data.
    std::FILE* sparse = std::fopen("huge.csv", "w");
    ASSERT_EQ(::ftruncate(::fileno(sparse), (off_t{256} << 20) + 1), 0);
    std::fclose(sparse);
    testing::run_result result = spawn_program({"--quiet", "--pins", "huge.csv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot read huge.csv: larger than 256 MiB\n");
    // AddressSanitizer adds memory of its own to the process, so a bound on the peak says nothing
    // in such a build.
    if (!testing::address_sanitized) {
        // The bound is 32 MiB, an eighth of the allowed table size, so a run that loaded the file
        // before refusing it would fail here.
        EXPECT_LT(result.peak_kib, 32 * 1024);
    }
    fs::remove("huge.csv");

    // Creating a device node takes root rights, so other users skip this part. On Linux the node
    // made here is the device behind /dev/zero, which gives zero bytes without end.
    if (geteuid() == 0) {
        // A stream has no size to look at first.
        ASSERT_EQ(::mknod("zero", S_IFCHR | 0444, makedev(1, 5)), 0);
        result = spawn_program({"--quiet", "--pins", "zero"});
        EXPECT_EQ(result.status, 1);
        // A NUL byte would be refused too, but the size has to be what is reported: the limit
        // applies while reading, before the text is looked at.
        EXPECT_EQ(result.err, "Cannot read zero: larger than 256 MiB\n");
        fs::remove("zero");
    }

    // 33,554,432 empty lines, 32 MiB of them, with the single pin after them, so the reader has to
    // get through them all.
    constexpr std::size_t blank_lines = 32 << 20;
    write_file("blank.csv", std::string(blank_lines, '\n') + "# the pins\n1,a\n");
    result = spawn_program({"--quiet", "--pins", "blank.csv"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The rest is left out under AddressSanitizer, which reserves far more address space than the
    // limit set below would allow.
    if (testing::address_sanitized) return;
    // This allows three bytes for each blank line, 96 MiB in all. Storing even four bytes per line
    // would take 128 MiB and go over.
    EXPECT_LT(result.peak_kib, 3 * blank_lines / 1024);

    // The text comes to about 29 MB, well inside the size limit, so memory for the pins, and not
    // the size of the table, is what has to run out.
    std::string table;
    for (int i = 1; i <= 3000000; ++i) table += std::to_string(i) + ",a\n";
    write_file("many.csv", table);
    // Caps the address space at 96 MiB, so that an allocation fails during the run and the program
    // has to report it instead of being killed.
    result = spawn_program({"--quiet", "--pins", "many.csv"}, [] {
        const struct rlimit limit {96 << 20, 96 << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Out of memory: no file was changed\n");
    // The output.lib listed here is the one the run on blank.csv wrote; the run that failed must
    // add no file of its own.
    EXPECT_EQ(entries("."), (std::vector<std::string>{"blank.csv", "many.csv", "output.lib"}));
}

// A table without types writes the very library that the numbered command
// line of its lines, in their order, writes: in every layout and format,
// new or added to.
TEST_F(pins_option, writes_what_the_numbered_command_line_writes) {
    // The fixed seed repeats the same rounds on each run, so a failing one can be run again.
    // Another standard library may shuffle differently.
    std::mt19937 random(20261218);
    const std::vector<std::string> layouts{"DIL", "QUAD", "LINE"};
    // The layout follows round % 3, and the format and new-or-added follow round % 4, so twelve
    // rounds go through each combination once and 36 go through them three times. The last six
    // rounds may have up to 400 pins instead of 40.
    for (int round = 0; round < 36; ++round) {
        const int count = 1 + static_cast<int>(random() % (round < 30 ? 40 : 400));
        std::vector<int> order(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i + 1;
        std::shuffle(order.begin(), order.end(), random);

        const bool tabs = random() % 2 == 0, crlf = random() % 3 == 0, header = random() % 2 == 0;
        const std::string separator = tabs ? "\t" : " , ";
        const std::string eol = crlf ? "\r\n" : "\n";
        std::string table = header ? "Number" + separator + "Name" + eol : "";
        // Collects the command line's version of the table: the same options, then each number and
        // name as two arguments, in the order of the table's lines.
        std::vector<std::string> numbered{"--quiet", "--type", layouts[round % 3], "--auto_pin_type"};
        for (int n : order) {
            // Short and long names, some typed by name under --auto_pin_type.
            std::string name = n % 5 == 0 ? "VCC" : std::string(n % 7 == 0 ? n % 23 : 1, 'P');
            // The number keeps these names apart, while each fifth pin is a plain VCC, so one name
            // comes up many times. Pin 6 is "P6~", pin 14 has fourteen P before "14~", and pin 161
            // has none and is just "161~". The "~" comes at the end, since alone it would stand
            // for an empty name.
            if (n % 5 != 0) name.append(std::to_string(n)) += '~';
            table += std::to_string(n) + separator + name + eol;
            numbered.push_back(std::to_string(n));
            numbered.push_back(name);
        }
        write_file("t.csv", table);
        const std::string library = round % 2 == 0 ? "lib.lib" : "lib.kicad_sym";
        const bool add = round % 4 >= 2;
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << count << " pins, "
                                          << library << (add ? ", added" : ""));
        // Each way of running writes to a file of its own, named after it, so the second run
        // cannot add to what the first one wrote.
        for (const std::string& run : {std::string("table"), std::string("command line")}) {
            const std::string file = run + "_" + library;
            // Starts from a library without symbols in the format of this round, so the program
            // has to add to a file that exists.
            if (add) write_file(file, round % 2 == 0
                                          ? "EESchema-LIBRARY Version 2.4\n#\n#End Library\n"
                                          : "(kicad_symbol_lib (version 20211014))\n");
            std::vector<std::string> args = numbered;
            // For the command line the library goes in front of the options already collected; the
            // table's run replaces the whole list, since it must not carry any pin arguments.
            args.insert(args.begin(), {"--library", file});
            if (run == "table") args = {"--quiet", "--type", layouts[round % 3], "--auto_pin_type",
                                        "--library", file, "--pins", "t.csv"};
            ASSERT_EQ(run_program(args).status, 0);
        }
        // Compares the files byte for byte, which also means that a library's own path must not
        // show up in its contents.
        EXPECT_EQ(read_file("table_" + library), read_file("command line_" + library));
        // Later rounds use the same file names, and one meant to write a new library would
        // otherwise find this round's.
        fs::remove("table_" + library);
        fs::remove("command line_" + library);
    }
}

}  // namespace
}  // namespace pinwright
