/*
 * Exercises the program at the edges of what it can be passed or can write: the widest symbol
 * KiCad reads back and the next size up, 150,000 ordered pins, the longest numbered list exec
 * accepts, and a width past the 32-bit range. Successful runs are checked through output.lib,
 * refused ones through status, message and a folder left empty. The expected coordinates are
 * worked out here, so a change to pin spacing, rounding or the library's fixed lines must be
 * carried into these numbers.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support.h"

extern char** environ;

namespace pinwright {
namespace {

using testing::entries;
using testing::lines_of;
using testing::read_file;
using testing::run_program;
using testing::spawn_program;

class extremes : public testing::scratch_folder {};

// What exec counts against its limit for these arguments and our
// environment.
std::size_t exec_size(const std::vector<std::string>& args) {
    // The program's path counts as the first argument; its sizeof already includes the closing
    // NUL, which the loops below add by hand.
    std::size_t size = sizeof(PINWRIGHT_BINARY) + sizeof(char*);
    for (const std::string& arg : args) size += arg.size() + 1 + sizeof(char*);
    for (char** env = environ; *env; ++env) size += std::string(*env).size() + 1 + sizeof(char*);
    return size;
}

// The trailing blanks belong to the expected text: a pin without a shape token ends in its type
// letter and three blanks.
std::string pin_line(const std::string& name, int number, long x, long y, int d, char o) {
    return "X " + name + " " + std::to_string(number) + " " + std::to_string(x) + " " +
           std::to_string(y) + " " + std::to_string(d) + " " + o + " 50 50 1 1 P   ";
}

// KiCad reads coordinates back unchanged only up to 5,978,290 mils: half the
// larger body side plus the pin length must stay within that.
TEST_F(extremes, takes_the_longest_pin_name_kicad_can_hold) {
    const std::string name(119555, 'x');
    const testing::run_result result = spawn_program({"--quiet", name, "b"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<std::string> lines = lines_of(read_file("output.lib"));
    // Nine lines stand before the pins and four after, so two pins give 15 and the first pin is at
    // index 9.
    ASSERT_EQ(lines.size(), 15u);
    // 100 * 119555 + 260 = 11955760, rounded up to 11955800: 5977900 + 300.
    EXPECT_EQ(lines[5], "F0 \"U\" -5977840 5977960 60 H V C C");
    EXPECT_EQ(lines[8], "S -5977900 -100 5977900 100 0 1 0 N");
    EXPECT_EQ(lines[9], pin_line(name, 1, -5978200, 0, 300, 'R'));
    EXPECT_EQ(lines[10], pin_line("b", 2, 5978200, 0, 300, 'L'));
}

// 100 * 119556 + 260 = 11955860 rounds up to 11956000, so half the body is 5978000 and the 300 of
// pin length goes past the limit.
TEST_F(extremes, refuses_a_symbol_beyond_what_kicad_reads_back) {
    // One byte more is 5978300 from the centre; the longest argument Linux
    // passes (131,071 bytes) is far beyond.
    for (const std::size_t length : {119556u, 131071u}) {
        for (const char* library : {"output.lib", "x.kicad_sym"}) {
            const testing::run_result result =
                spawn_program({"--library", library, std::string(length, 'x'), "b"});
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out,
                      "\nPins: 2\nSymbol too large: its coordinates would not fit the library format\n");
            EXPECT_TRUE(entries(".").empty());
        }
    }
}

TEST_F(extremes, writes_an_ordered_list_of_150000_pins) {
    std::vector<std::string> args{"--quiet", "VCC"};
    // Resizing keeps the first two entries and adds 149,999 names "a", which makes 150,000 pins
    // with VCC.
    args.resize(150001, "a");
    if (exec_size(args) > static_cast<std::size_t>(sysconf(_SC_ARG_MAX)))
        GTEST_SKIP() << "the argument limit here is below 150,000 pins";
    const testing::run_result result = spawn_program(args);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<std::string> lines = lines_of(read_file("output.lib"));
    ASSERT_EQ(lines.size(), 150013u);
    // 50 * 150000 = 7500000 is already on the grid; pins are 400 long.
    EXPECT_EQ(lines[8], "S -400 -3750000 400 3750000 0 1 0 N");
    EXPECT_EQ(lines[9], pin_line("VCC", 1, -800, 3749950, 400, 'R'));
    // Pins run down the left side and up the right, so the last one ends level with pin 1.
    EXPECT_EQ(lines[150008], pin_line("a", 150000, 800, 3749950, 400, 'L'));
    EXPECT_EQ(lines.back(), "#End Library");
}

std::vector<std::string> numbered_list(int pairs) {
    std::vector<std::string> args{"--quiet"};
    // Numbers go in from highest to lowest, so finding pin 1 first in the library shows that the
    // program sorted them.
    for (int i = pairs; i >= 1; --i) {
        args.push_back(std::to_string(i));
        args.push_back("n");
    }
    return args;
}

TEST_F(extremes, writes_the_largest_numbered_list_that_exec_accepts) {
    // Exec refuses a vector over the limit before the program starts, so
    // search for the largest that starts.
    int fits = 1, too_many = 300000;
    // A list of fits pairs is taken to start and one of too_many to be refused; each probe moves
    // one bound until they are neighbours.
    while (too_many - fits > 1) {
        const int pairs = fits + (too_many - fits) / 2;
        const testing::run_result result = spawn_program(numbered_list(pairs));
        ASSERT_TRUE(result.status == 0 || result.status == 127) << result.out << result.err;
        (result.status == 0 ? fits : too_many) = pairs;
    }
    ASSERT_GT(fits, 50000) << "a numbered list this short hardly tests the limit";
    // The last probe may have been a refused one, so the list that fits is run once more before
    // its library is read.
    ASSERT_EQ(spawn_program(numbered_list(fits)).status, 0);

    const std::vector<std::string> lines = lines_of(read_file("output.lib"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(fits) + 13);
    // The pin numbers are the longest arguments; both sides round up to 200.
    const long n = fits, half = n / 2;
    const long x = std::max<long>(4, static_cast<long>(std::to_string(n).size()));
    const long width = (100 * x + 260 + 199) / 200 * 200, height = (50 * n + 199) / 200 * 200;
    const long offset = width / 2 + 400;
    EXPECT_EQ(lines[8], "S -" + std::to_string(width / 2) + " -" + std::to_string(height / 2) + " " +
                            std::to_string(width / 2) + " " + std::to_string(height / 2) +
                            " 0 1 0 N");
    EXPECT_EQ(lines[9], pin_line("n", 1, -offset, 25 * n - 50, 400, 'R'));
    // Four closing lines follow the last pin. With an odd n the right side holds one pin more, and
    // this height comes to 25 * n, 50 above pin 1; with an even n both are level.
    EXPECT_EQ(lines[lines.size() - 5],
              pin_line("n", fits, offset, 100 * (n - half) - 25 * n - 50, 400, 'L'));
}

TEST_F(extremes, refuses_a_symbol_whose_coordinates_would_overflow) {
    // 100 * 21474836 + 260 is past 2^31 - 1.
    const testing::run_result result = run_program({"--quiet", std::string(21474836, 'x')});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Symbol too large: its coordinates would not fit the library format\n");
    EXPECT_TRUE(entries(".").empty());
}

}  // namespace
}  // namespace pinwright
