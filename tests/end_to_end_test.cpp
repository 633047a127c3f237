/*
 * Runs the whole program on chosen arguments and compares its exit status, its console text and
 * the files it leaves with fixed expectations. A parameterised table holds the runs that need
 * nothing but arguments and start in an empty folder. The single tests after it set something up
 * first: an old library, a table on standard input, a full disk, a broken standard output. Both
 * kinds build on scratch_folder and use relative paths, so the working folder is the state a run
 * and its checks share. run_program serves the checks on output and files, while spawn_program
 * starts a child process where the real exit status, descriptors or signals matter.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "support.h"

namespace pinwright {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::read_file;
using testing::run_program;
using testing::spawn_program;
using testing::write_file;

// The header's date is constant text in the program's output, so whole files can be compared on
// any day. Numbers run down the left side and up the right: pin1 to pin3 at y 100, 0, -100, then
// pin4 to pin6 at y -100, 0, 100. A pin at x -700 with length 300 ends at -400, the body's edge.
// The three blanks closing each X line are part of the match.
const std::string six_pins_dil =
    "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06\n"
    "#\n"
    "#output\n"
    "#\n"
    "DEF output U 0 40 Y Y 1 F N\n"
    "F0 \"U\" -340 460 60 H V C C\n"
    "F1 \"output\" 0 0 60 V V C C\n"
    "DRAW\n"
    "S -400 -200 400 200 0 1 0 N\n"
    "X pin1 1 -700 100 300 R 50 50 1 1 P   \n"
    "X pin2 2 -700 0 300 R 50 50 1 1 P   \n"
    "X pin3 3 -700 -100 300 R 50 50 1 1 P   \n"
    "X pin4 4 700 -100 300 L 50 50 1 1 P   \n"
    "X pin5 5 700 0 300 L 50 50 1 1 P   \n"
    "X pin6 6 700 100 300 L 50 50 1 1 P   \n"
    "ENDDRAW\n"
    "ENDDEF\n"
    "#\n"
    "#End Library\n";

// Eight pins make two to a side, numbered counter-clockwise from the upper left: down the left,
// left to right along the bottom, up the right, right to left along the top. Each side's pair
// stands at -50 and 50, and each pin's 300 units bring it from 700 to the body's edge at 400.
const std::string eight_pins_quad =
    "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06\n"
    "#\n"
    "#my_simple_device\n"
    "#\n"
    "DEF my_simple_device U 0 40 Y Y 1 F N\n"
    "F0 \"U\" -340 460 60 H V C C\n"
    "F1 \"my_simple_device\" 0 0 60 H V C C\n"
    "DRAW\n"
    "S -400 -400 400 400 0 1 0 N\n"
    "X pin1 1 -700 50 300 R 50 50 1 1 P   \n"
    "X pin2 2 -700 -50 300 R 50 50 1 1 P   \n"
    "X pin3 3 -50 -700 300 U 50 50 1 1 P   \n"
    "X pin4 4 50 -700 300 U 50 50 1 1 P   \n"
    "X pin5 5 700 -50 300 L 50 50 1 1 P   \n"
    "X pin6 6 700 50 300 L 50 50 1 1 P   \n"
    "X pin7 7 50 700 300 D 50 50 1 1 P   \n"
    "X pin8 8 -50 700 300 D 50 50 1 1 P   \n"
    "ENDDRAW\n"
    "ENDDEF\n"
    "#\n"
    "#End Library\n";

// LINE puts all six pins on the bottom edge, 100 apart from x -250 to 250, in a body from -300 to
// 300. The last letter of each X line is what --auto_pin_type made of the name: W for VCC and also
// for lower-case gnd, w for VDDOUT, B for DDP, U for PA0, and P for PLLRC, the same letter pins
// get without the option.
const std::string six_pins_line_typed =
    "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06\n"
    "#\n"
    "#output\n"
    "#\n"
    "DEF output U 0 40 Y Y 1 F N\n"
    "F0 \"U\" 420 0 60 H V C C\n"
    "F1 \"output\" 0 260 60 H V C C\n"
    "DRAW\n"
    "S -300 -200 300 200 0 1 0 N\n"
    "X VCC 1 -250 -500 300 U 50 50 1 1 W   \n"
    "X gnd 2 -150 -500 300 U 50 50 1 1 W   \n"
    "X DDP 3 -50 -500 300 U 50 50 1 1 B   \n"
    "X VDDOUT 4 50 -500 300 U 50 50 1 1 w   \n"
    "X PLLRC 5 150 -500 300 U 50 50 1 1 P   \n"
    "X PA0 6 250 -500 300 U 50 50 1 1 U   \n"
    "ENDDRAW\n"
    "ENDDEF\n"
    "#\n"
    "#End Library\n";

struct golden_case {
    // Becomes the test's name through the lambda that closes the table, so it must be unique and
    // hold only letters, digits and underscores, as GoogleTest requires.
    std::string label;
    // The arguments after the program's own name.
    std::vector<std::string> args;
    int status;
    // Compared whole, including the leading line feed that --quiet removes.
    std::string out;
    std::string file;      // the one file the run leaves, or empty for none
    // Where this is empty but a file is named, as in unknown_type_warns, the run is checked only
    // for leaving a file of that name.
    std::string contents;  // checked when not empty
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// golden_case. Without it a failure would dump the parameter's raw bytes instead of its label.
void PrintTo(const golden_case& c, std::ostream* os) { *os << c.label; }

// The leading :: is needed to reach GoogleTest, since plain testing here names the project's own
// helpers from support.h.
class golden : public testing::scratch_folder,
               public ::testing::WithParamInterface<golden_case> {};

TEST_P(golden, prints_and_writes_exactly_this) {
    const golden_case& c = GetParam();
    const testing::run_result result = run_program(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    // Holds for the refused runs too: complaints about arguments go to standard output. Standard
    // error is left to failures in writing, which the tests further down cover.
    EXPECT_EQ(result.err, "");
    if (c.file.empty()) {
        // A refused run, or one that only prints help or the version, must not create even a
        // temporary file.
        EXPECT_TRUE(entries(".").empty());
    } else {
        // Comparing the full listing rather than looking for one name also catches a leftover
        // beside the library.
        EXPECT_EQ(entries("."), std::vector<std::string>{c.file});
        if (!c.contents.empty()) {
            EXPECT_EQ(read_file(c.file), c.contents);
        }
    }
}

// Fits only runs without --name or --library, where the file takes the default name output.
const std::string saving = "Saving library to: output.lib\n";
// Without --quiet the help text comes after an empty line; the quiet_help case expects help_text()
// alone.
const std::string help = "\n" + help_text();

// Several cases fix which message wins when more than one applies. With --colour and the name "a
// b" the name is refused first, and with --colour and --pins the conflict is; --colour with no
// pins at all is reported as an unknown option. Others fix how arguments are counted: in
// device_name_as_number the first 1 is the value of --name, so the list left is 1 x, one pin. In
// missing_pin_number two pins are given as 1 and 5, so number 2 is the one found missing. --quiet
// drops the count and the saving line, but warnings and refusals still print.
INSTANTIATE_TEST_SUITE_P(
    runs, golden,
    ::testing::Values(
        golden_case{"ordered_dil", {"pin1", "pin2", "pin3", "pin4", "pin5", "pin6"}, 0,
                    "\nPins: 6\n" + saving, "output.lib", six_pins_dil},
        golden_case{"numbered_dil",
                    {"3", "pin3", "2", "pin2", "1", "pin1", "4", "pin4", "5", "pin5", "6", "pin6"},
                    0, "\nPins: 6\n" + saving, "output.lib", six_pins_dil},
        golden_case{"quad_example",
                    {"--name", "my_simple_device", "--type", "QUAD", "pin1", "pin2", "pin3", "pin4",
                     "pin5", "pin6", "pin7", "pin8"},
                    0, "\nPins: 8\nSaving library to: my_simple_device.lib\n",
                    "my_simple_device.lib", eight_pins_quad},
        golden_case{"line_with_types",
                    {"--type", "LINE", "--auto_pin_type", "--quiet", "VCC", "gnd", "DDP", "VDDOUT",
                     "PLLRC", "PA0"},
                    0, "", "output.lib", six_pins_line_typed},
        golden_case{"help_anywhere", {"a", "--HELP", "b"}, 0, help, "", ""},
        golden_case{"quiet_help", {"--quiet", "--help"}, 0, help_text(), "", ""},
        golden_case{"no_arguments", {}, 1, "\nno pins declared... use --help to get options\n",
                    "", ""},
        golden_case{"only_options", {"--name", "x", "--type", "quad"}, 1,
                    "\nno pins declared... use --help to get options\n", "", ""},
        golden_case{"unknown_type_warns",
                    {"--type", "Foo", "a", "b"}, 0,
                    "\nWarning: unknown --type. setting DIL as default\nPins: 2\n" + saving,
                    "output.lib", ""},
        golden_case{"warning_survives_quiet", {"--quiet", "--type", "Foo"}, 1,
                    "Warning: unknown --type. setting DIL as default\n"
                    "no pins declared... use --help to get options\n",
                    "", ""},
        golden_case{"odd_numbered_list", {"1", "a", "2"}, 1, "\nNot all pins declared..\n", "",
                    ""},
        golden_case{"missing_pin_number", {"--quiet", "1", "a", "5", "b"}, 1,
                    "Cannot find pin number: 2\nAborting...\n", "", ""},
        golden_case{"missing_name_value", {"a", "--name"}, 1,
                    "\nmissing value for --name... use --help to get options\n", "", ""},
        golden_case{"device_name_with_space", {"--quiet", "--name", "my dev", "a"}, 1,
                    "Device name cannot be empty or contain white space: \"my dev\"\n", "", ""},
        golden_case{"pin_name_with_tab", {"a", "b\tc"}, 1,
                    "\nPin name cannot contain white space: \"b\tc\"\n", "", ""},
        golden_case{"numbered_with_types", {"--quiet", "--auto_pin_type", "2", "gnd", "1", "PA0"},
                    0, "", "output.lib",
                    "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06\n#\n#output\n#\n"
                    "DEF output U 0 40 Y Y 1 F N\nF0 \"U\" -340 460 60 H V C C\n"
                    "F1 \"output\" 0 0 60 V V C C\nDRAW\nS -400 -100 400 100 0 1 0 N\n"
                    "X PA0 1 -700 0 300 R 50 50 1 1 U   \n"
                    "X gnd 2 700 0 300 L 50 50 1 1 W   \n"
                    "ENDDRAW\nENDDEF\n#\n#End Library\n"},
        golden_case{"device_name_as_number", {"--name", "1", "1", "x"}, 0,
                    "\nPins: 1\nSaving library to: 1.lib\n", "1.lib", ""},
        golden_case{"version", {"a", "--Version", "b"}, 0, "pinwright " PINWRIGHT_VERSION "\n", "",
                    ""},
        golden_case{"help_wins_over_version", {"--version", "--help"}, 0, help, "", ""},
        golden_case{"hidden_value_name", {"--name", "~x", "a"}, 1,
                    "\nDevice name cannot begin with \"~\": \"~x\"\n", "", ""},
        golden_case{"device_name_kicad_refuses",
                    {"--quiet", "--name", "A<B", "--library", "lt.kicad_sym", "A", "B"}, 1,
                    "Device name cannot contain \"<\": \"A<B\"\n", "", ""},
        golden_case{"library_named", {"--name", "part", "--library", "mine.kicad_sym", "a"}, 0,
                    "\nPins: 1\nSaving library to: mine.kicad_sym\n", "mine.kicad_sym", ""},
        golden_case{"library_after_type_warning",
                    {"--quiet", "--type", "Foo", "--library", "x.txt", "a"}, 1,
                    "Warning: unknown --type. setting DIL as default\n"
                    "Library must end in .lib or .kicad_sym: \"x.txt\"\n",
                    "", ""},
        golden_case{"library_without_value", {"--quiet", "a", "--library"}, 1,
                    "missing value for --library... use --help to get options\n", "", ""},
        // A mistyped option is refused, not taken for a pin name, wherever it
        // stands, before any file is touched.
        golden_case{"unknown_option", {"--footprnt", "Package_DIP:DIP-8", "A", "B"}, 1,
                    "\nunknown option \"--footprnt\"... use --help to get options\n", "", ""},
        golden_case{"unknown_option_first_named",
                    {"--quiet", "--Colour", "red", "--name", "ne555", "A", "--x"}, 1,
                    "unknown option \"--Colour\"... use --help to get options\n", "", ""},
        golden_case{"unknown_option_before_no_pins", {"--quiet", "--colour"}, 1,
                    "unknown option \"--colour\"... use --help to get options\n", "", ""},
        golden_case{"unknown_option_after_option_checks",
                    {"--quiet", "--colour", "--name", "a b", "x"}, 1,
                    "Device name cannot be empty or contain white space: \"a b\"\n", "", ""},
        golden_case{"unknown_option_after_table_conflict",
                    {"--quiet", "--pins", "t.csv", "--colour"}, 1,
                    "--pins cannot be used with pin arguments\n", "", ""},
        // Values are stepped over, so they may look like anything.
        golden_case{"option_like_value", {"--quiet", "--name", "--colour", "a"}, 0, "",
                    "--colour.lib", ""},
        golden_case{"single_dash_is_a_pin", {"--quiet", "-", "-x"}, 0, "", "output.lib", ""}),
    [](const auto& info) { return info.param.label; });

// Picks out the pin lines in file order, so index 1 is the second pin written. Tests that care
// only about pins use it to stay independent of the header and body lines.
std::vector<std::string> pin_lines(const std::string& library) {
    std::vector<std::string> pins;
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    for (const std::string& line : testing::lines_of(library))
        if (line.rfind("X ", 0) == 0) pins.push_back(line);
    return pins;
}

// For runs that need more than arguments: files prepared beforehand, standard input, or a child
// process with altered streams.
class whole_run : public testing::scratch_folder {};

TEST_F(whole_run, prints_the_help_text_line_by_line) {
    // The text is spelled out here because the golden cases compare with help_text() itself and
    // would accept any change to it. --quiet removes the empty line that would otherwise come
    // first.
    EXPECT_EQ(run_program({"--quiet", "--help"}).out,
              "pinwright\n"
              "Version: " PINWRIGHT_VERSION "\n"
              "\n"
              "usage: pinwright <options> <pin_number> pin_name <pin_number> pin_name...\n"
              "\n"
              "options:\n"
              "--name name_of_the_device   default: output\n"
              "--type (DIL|QUAD|LINE|BLOCK)  default: DIL\n"
              "--quiet\n"
              "--auto_pin_type\n"
              "--klc   KiCad Library Conventions: 100-mil grid, 50-mil text\n"
              "--library file.lib|file.kicad_sym   add the symbol to this library\n"
              "--pins table.csv|file.xml|-   number,name[,type], columns named in a header, or "
              "the\n"
              "    vendor's pin file: STMicroelectronics' MCU file or Microchip's ATDF\n"
              "--print_table   show the pins read as a table; no library is written\n"
              "--package name   the pinout or order code of a Microchip ATDF\n"
              "--units port   with --type BLOCK: a unit for each port, then one for the rest\n"
              "--reference prefix   default: U\n"
              "--footprint library:footprint\n"
              "--datasheet url\n"
              "--description text   .kicad_sym only\n"
              "--keywords text   .kicad_sym only\n"
              "--fp_filters \"pattern pattern...\"\n"
              "--kicad_version 6|7|8|9|10   of a new .kicad_sym, default: 6\n"
              "--version\n"
              "\n"
              "examples:\n"
              "pinwright pin1 pin2 pin3 pin4 pin5 pin6\n"
              "pinwright --name my_simple_device --type QUAD pin1 pin2 pin3 pin4 pin5 pin6 pin7 pin8\n"
              "pinwright 3 pin3 2 pin2 1 pin1 4 pin4 5 pin5 6 pin6\n"
              "pinwright --name my_part --library my_parts.kicad_sym pin1 pin2 pin3 pin4\n"
              "pinwright --type BLOCK --name NE555 --library my_parts.kicad_sym --pins doc/ne555.csv\n");
}

TEST_F(whole_run, options_after_the_pins_become_pin_names) {
    // The empty output shows that --quiet took effect even though it stands last.
    ASSERT_EQ(run_program({"a", "b", "--quiet"}).out, "");
    // The option word is nevertheless listed as pin 2, b is pin 1, and a does not appear. The test
    // holds the program to exactly this outcome.
    EXPECT_EQ(pin_lines(read_file("output.lib")),
              (std::vector<std::string>{"X b 1 -800 0 300 R 50 50 1 1 P   ",
                                        "X --quiet 2 800 0 300 L 50 50 1 1 P   "}));
}

TEST_F(whole_run, marks_an_empty_pin_name) {
    // Has to be an ASSERT: after a failed run there might be no second pin line, and the index
    // below would be out of range.
    ASSERT_EQ(run_program({"a", "", "b"}).status, 0);
    // The fields of an X line are separated by blanks, so an empty name would shift those after
    // it; the legacy format writes ~ in its place.
    EXPECT_EQ(pin_lines(read_file("output.lib"))[1], "X ~ 2 700 -25 300 L 50 50 1 1 P   ");
}

TEST_F(whole_run, replaces_an_existing_library) {
    // Without --library an existing file is not added to: none of this text may survive in the
    // result.
    write_file("output.lib", "old library\n");
    ASSERT_EQ(run_program({"pin1", "pin2", "pin3", "pin4", "pin5", "pin6"}).status, 0);
    EXPECT_EQ(read_file("output.lib"), six_pins_dil);
}

TEST_F(whole_run, leaves_the_old_library_after_a_rejected_list) {
    write_file("output.lib", "old library\n");
    // The lists fail in three ways: number 2 is missing, b stands where a number is due, and a
    // name holds a blank. Only the first list spells out its type, which fixes the element type
    // the bare braces convert to.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"1", "a", "5", "b"}, {"1", "a", "b", "2"}, {"a", "b c"}}) {
        EXPECT_EQ(run_program(args).status, 1);
        EXPECT_EQ(read_file("output.lib"), "old library\n");
        // A temporary file left next to the untouched library would show up here.
        EXPECT_EQ(entries("."), std::vector<std::string>{"output.lib"});
    }
}

// A hidden pin with no visible namesake in its unit would be a net of its
// own name that no wire reaches: BLOCK refuses it, naming its line, which
// the pins' number order does not change.
TEST_F(whole_run, refuses_a_hidden_pin_that_stands_on_nothing) {
    const std::string table =
        "number,name,type,hidden\n2,VDD,power_in,no\n# comment\n1,VDDA,power_in,yes\n"
        "3,VDDA,power_in,yes\n";
    write_file("t.csv", table);
    // The same table is read once from the file and once from standard input, where the message
    // begins with "-" instead of a file name.
    for (const std::string& source : {std::string("t.csv"), std::string("-")}) {
        const testing::run_result result = run_program(
            {"--quiet", "--type", "BLOCK", "--pins", source}, source == "-" ? table : "");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out,
                  source + " line 4: a hidden pin needs a visible pin named VDDA to stand on\n");
        EXPECT_EQ(entries("."), std::vector<std::string>{"t.csv"});
    }
    // DIL writes hidden pins where they stand.
    EXPECT_EQ(run_program({"--quiet", "--pins", "t.csv"}).status, 0);
}

TEST_F(whole_run, fails_on_a_missing_folder) {
    const testing::run_result result = run_program({"--name", "nowhere/dev", "a"});
    EXPECT_EQ(result.status, 1);
    // The count and the saving line are already out when the write fails, so they are expected
    // even though the status is 1.
    EXPECT_EQ(result.out, "\nPins: 1\nSaving library to: nowhere/dev.lib\n");
    // Unlike a refused argument, a failed write is reported on standard error, with the system's
    // own text for the error.
    EXPECT_EQ(result.err, "Cannot write nowhere/dev.lib: No such file or directory\n");
    EXPECT_TRUE(entries(".").empty());
}

TEST_F(whole_run, fails_on_a_name_taken_by_a_folder) {
    fs::create_directory("output.lib");
    const testing::run_result result = run_program({"--quiet", "a"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot write output.lib: Is a directory\n");
    // The folder must still be there, with nothing left beside it.
    EXPECT_EQ(entries("."), std::vector<std::string>{"output.lib"});
    EXPECT_TRUE(fs::is_directory("output.lib"));
}

TEST_F(whole_run, keeps_the_old_library_when_the_disk_fills_up) {
    const testing::small_disk small("small");
    // Mounting a file system takes privileges an ordinary test run lacks, so the test is skipped
    // there rather than failed.
    if (!small.mounted()) GTEST_SKIP() << "needs root and tmpfs to make a full disk";
    const std::string old = "old library\n";
    // Must come before fill(), or there would be no room for the old library either.
    write_file("small/dev.lib", old);
    small.fill();
    std::vector<std::string> args{"--quiet", "--name", "small/dev"};
    // A pin line takes about 40 bytes, so 2000 pins make a library of some 80 kB, far more than
    // could slip into space left in a block already allocated.
    for (int i = 0; i < 2000; ++i) args.push_back("pin" + std::to_string(i));
    const testing::run_result result = run_program(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot write small/dev.lib: No space left on device\n");
    EXPECT_EQ(read_file("small/dev.lib"), old);
    // filler is what fill() left behind; a partly written library would appear as a third entry.
    EXPECT_EQ(entries("small"), (std::vector<std::string>{"dev.lib", "filler"}));
}

TEST_F(whole_run, the_program_reports_through_its_exit_status_and_streams) {
    const testing::run_result ok = spawn_program({"pin1", "pin2", "pin3", "pin4", "pin5", "pin6"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "\nPins: 6\n" + saving);
    EXPECT_EQ(read_file("output.lib"), six_pins_dil);

    const testing::run_result failed = spawn_program({"--name", "nowhere/x", "a"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "Cannot write nowhere/x.lib: No such file or directory\n");
}

// Console text that cannot be written is reported as GNU tools report it,
// once, at the end; a library already saved stays saved. A reader gone
// from a pipe ends the run by SIGPIPE, unless it is ignored.
TEST_F(whole_run, reports_console_text_it_cannot_write) {
    // Every write to /dev/full fails with ENOSPC. Like the function below, this is passed as
    // in_child, so the descriptor is replaced in the child and the test's own standard output
    // stays as it was.
    const auto to_full = [] {
        const int fd = ::open("/dev/full", O_WRONLY);
        ::dup2(fd, 1);
    };
    // The pipe is made in the child and its read end closed there, so nobody can read from it: a
    // write raises SIGPIPE or, with that signal ignored, fails with EPIPE.
    const auto to_closed_pipe = [] {
        int ends[2];
        // No case expects 126, so a setup that fails cannot pass for a result. _exit also keeps
        // the child from running the exit handlers it shares with the test process.
        if (::pipe(ends) != 0) _exit(126);
        ::close(ends[0]);
        ::dup2(ends[1], 1);
    };
    const struct {
        std::string label;
        std::function<void()> in_child;
        // Death by a signal counts as 128 plus its number, as shells report it: 128 + 13 = 141 for
        // SIGPIPE on Linux.
        int status;
        // Empty only for the run that the signal kills; the folder check in the loop relies on
        // this to know that no library is expected.
        std::string err;
    } cases[] = {
        {"full", to_full, 1, "pinwright: write error: No space left on device\n"},
        {"closed pipe, SIGPIPE ignored",
         [&] {
             to_closed_pipe();
             // An ignored signal stays ignored across exec, so this setting reaches the program.
             std::signal(SIGPIPE, SIG_IGN);
         },
         1, "pinwright: write error: Broken pipe\n"},
        {"closed pipe",
         [&] {
             to_closed_pipe();
             // Set explicitly because the tests may themselves have been started with SIGPIPE
             // ignored, which the child would inherit.
             std::signal(SIGPIPE, SIG_DFL);
         },
         128 + SIGPIPE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears the library the previous case saved, so that the listing below speaks for this
        // run alone. Removing a file that is not there is no error.
        fs::remove("output.lib");
        const testing::run_result result = spawn_program({"a", "b"}, c.in_child);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        // Killed at its first line, the run never came to the save.
        EXPECT_EQ(entries("."), c.err.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{"output.lib"});
        // --version writes no library, so this shows that the failure is reported for a run that
        // only prints as well.
        const testing::run_result version = spawn_program({"--version"}, c.in_child);
        EXPECT_EQ(version.status, c.status);
        EXPECT_EQ(version.err, c.err);
    }
}

// The help's last example runs as written in the source folder, whose doc/
// holds the table it names.
TEST_F(whole_run, the_help_block_example_runs_on_its_shipped_table) {
    const std::string help = help_text();
    // Takes the last match, then cuts the line at the next line feed. Splitting at white space is
    // enough only as long as the example holds no quoted argument.
    const std::size_t at = help.rfind("pinwright --type BLOCK");
    // If the example were gone, substr below would throw on npos; this stops with a plain failure
    // instead.
    ASSERT_NE(at, std::string::npos);
    std::vector<std::string> args;
    std::istringstream words(help.substr(at, help.find('\n', at) - at));
    for (std::string word; words >> word;) args.push_back(word);
    // The first word is the program's name, which run_program is not given.
    args.erase(args.begin());
    fs::create_directory("doc");
    // The example names its table by a relative path, so the shipped file has to lie at the same
    // path inside the scratch folder.
    fs::copy_file(PINWRIGHT_SOURCE_DIR "/doc/ne555.csv", "doc/ne555.csv");
    const testing::run_result result = run_program(args);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "\nPins: 8\nSaving library to: my_parts.kicad_sym\n");
    // The file name comes from --library and the symbol's name from --name, so the symbol is
    // looked for inside the file.
    EXPECT_NE(read_file("my_parts.kicad_sym").find("(symbol \"NE555\""), std::string::npos);
}

}  // namespace
}  // namespace pinwright
