// Pin tables: what a table says about each pin, every way it can be
// refused, and that a table writes what the numbered command line of the
// same pairs writes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pins/pin_table.h"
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
    std::vector<std::string> pins;
    for (const std::string& line : lines_of(library)) {
        if (line.rfind("X ", 0) != 0) continue;
        std::vector<std::string> words;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            if (end > at) words.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        std::string pin = words[1] + " " + words[11];
        if (words.size() > 12) pin += " " + words[12];
        pins.push_back(pin);
    }
    return pins;
}

// The number of each pin line, in order.
std::vector<std::string> numbers_of(const std::string& library) {
    std::vector<std::string> numbers;
    for (const std::string& line : lines_of(library)) {
        if (line.rfind("X ", 0) != 0) continue;
        const std::size_t at = line.find(' ', 2) + 1;
        numbers.push_back(line.substr(at, line.find(' ', at) - at));
    }
    return numbers;
}

struct table_case {
    std::string label;
    std::string table;
    std::vector<std::string> pins;  // "name type[ shape]" for each pin line
    bool auto_types = false;
};

void PrintTo(const table_case& c, std::ostream* os) { *os << c.label; }

class reading_a_table : public testing::scratch_folder,
                        public ::testing::WithParamInterface<table_case> {};

TEST_P(reading_a_table, gives_each_pin_its_name_and_type) {
    const table_case& c = GetParam();
    write_file("pins.csv", c.table);
    std::vector<std::string> args{"--quiet", "--pins", "pins.csv"};
    if (c.auto_types) args.push_back("--auto_pin_type");
    const testing::run_result result = run_program(args);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(pins_of(read_file("output.lib")), c.pins);
}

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
        table_case{"line_ends_mixed", "1,A\n2,B\r3,C\r\n\r\n4,D\n\r5,E", {"A P", "B P", "C P", "D P", "E P"}},
        // Comment and blank lines are not text checks' business.
        table_case{"bytes_in_comments", "# \xb5\0\n\n1,\xC2\xB5" "A\n"s, {"\xC2\xB5" "A P"}},
        table_case{"comments_and_blank_lines",
                   "# from the datasheet\n\n   \n  # pins\n1,A\n\n2,B\n", {"A P", "B P"}},
        table_case{"comma_in_a_tab_table", "1\tA,B\tinput\n2\t C,D \n", {"A,B I", "C,D P"}},
        // One separator for the whole table, chosen by its first line read:
        // a tab there that is only trailing white space, or is quoted, makes
        // no tab table, and a stray tab later is padding.
        table_case{"stray_tab_in_a_comma_table", "number,name,type\n1,A,input\t\n2,B,output\n",
                   {"A I", "B O"}},
        table_case{"tab_padding_in_a_comma_table", "1,A,input\n2,\tB\t,\toutput\n", {"A I", "B O"}},
        table_case{"trailing_tab_in_the_header", "number,name,type\t \n1,A,input\n", {"A I"}},
        table_case{"comma_in_a_later_tab_line", "# c\n1\tA\n2\tB,C\n", {"A P", "B,C P"}},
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
        table_case{"byte_order_mark_no_header", "\xEF\xBB\xBF" "1,A\n2,B\n", {"A P", "B P"}},
        // Columns named in any order, ASCII case ignored.
        table_case{"named_columns",
                   "PIN,Hidden,Type,Name,SHAPE\n1,,input,A,\n2,yes,output,B,inverted\n",
                   {"A I", "B O NI"}},
        table_case{"trailing_fields_left_out", "number,name,shape,hidden\n1,A\n2,B,clock\n",
                   {"A P", "B P C"}},
        // Two words name no more than a table without a header has.
        table_case{"number_and_name_keep_the_type", "number,name\n1,A,input\n", {"A I"}},
        // A header of column words only, number and name among them, in
        // any order; two of them still keep the type after them.
        table_case{"name_before_number", "name,number\nGND,1\nVCC,2\n", {"GND P", "VCC P"}},
        table_case{"name_and_number_keep_the_type", "Name\tPin\nGND\t1\tpower_in\n", {"GND W"}},
        table_case{"type_first", "type,name,number\npower_in,GND,2\ninput,A,1\n", {"A I", "GND W"}},
        // A spreadsheet's export ends every line with the empty columns
        // after the last one it names.
        table_case{"empty_columns_after_a_header", "name,number,\nGND,1,\nVCC,2,\n",
                   {"GND P", "VCC P"}},
        table_case{"empty_columns_after_every_line", "name,number,type,,\nGND,1,W,,\nA,2,,,\n",
                   {"GND W", "A P"}},
        table_case{"other_header_is_skipped", "Pin,Signal,Type\n1,A,input\n", {"A I"}},
        table_case{"a_word_twice_is_another_header", "number,name,name\n1,A,input\n", {"A I"}},
        table_case{"header_without_name", "number,type\n1,input\n", {"input P"}},
        table_case{"every_shape_word",
                   "number,name,shape\n1,a,line\n2,b,Inverted\n3,c,CLOCK\n4,d,inverted_clock\n"
                   "5,e,input_low\n6,f,clock_low\n7,g,output_low\n8,h,edge_clock_high\n"
                   "9,i,non_logic\n",
                   {"a P", "b P I", "c P C", "d P CI", "e P L", "f P CL", "g P V", "h P F", "i P X"}},
        table_case{"every_shape_letter",
                   "number,name,shape\n1,a,I\n2,b,C\n3,c,CI\n4,d,L\n5,e,CL\n6,f,V\n7,g,F\n8,h,X\n",
                   {"a P I", "b P C", "c P CI", "d P L", "e P CL", "f P V", "g P F", "h P X"}},
        table_case{"every_hidden_word",
                   "number,name,hidden\n1,a,yes\n2,b,Y\n3,c,1\n4,d,TRUE\n5,e,no\n6,f,n\n7,g,0\n"
                   "8,h,False\n9,i,\n",
                   {"a P N", "b P N", "c P N", "d P N", "e P", "f P", "g P", "h P", "i P"}},
        table_case{"empty_side_without_block", "number,name,side\n1,a,\n", {"a P"}},
        // RFC 4180 quoting: a quoted field may hold the separator, and "" is
        // one quote.
        table_case{"quoted_fields",
                   "\"1\",\"A,B\",\"input\"\n2, \"x\"\"y\" ,\n\"3\" ,\t\"p,q\"\n",
                   {"A,B I", "x\"y P", "p,q P"}},
        table_case{"quoted_fields_at_tabs", "\"1\"\t\"p,q\" \n\"2\"\t\"\"\n", {"p,q P", "~ P"}},
        table_case{"quote_inside_a_field_is_text", "1,a\"b\"\n", {"a\"b\" P"}},
        table_case{"empty_quoted_name", "1,\"\",output\n", {"~ O"}}),
    [](const auto& info) { return info.param.label; });

struct refusal_case {
    std::string label;
    std::string table;
    std::string message;  // the one line on standard output
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.label; }

// Lines "P1,n" to "P<count>,n".
std::string text_numbers(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) lines.append(1, 'P').append(std::to_string(i)).append(",n\n");
    return lines;
}

class refusing_a_table : public testing::scratch_folder,
                         public ::testing::WithParamInterface<refusal_case> {};

TEST_P(refusing_a_table, says_which_line_and_writes_nothing) {
    const refusal_case& c = GetParam();
    write_file("t.csv", c.table);
    const testing::run_result result = run_program({"--quiet", "--pins", "t.csv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.message + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(entries("."), std::vector<std::string>{"t.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    tables, refusing_a_table,
    ::testing::Values(
        refusal_case{"too_many_fields", "1,a,input,x\n", "t.csv line 1: expected number,name[,type]"},
        refusal_case{"one_field", "number,name\n1\n", "t.csv line 2: expected number,name[,type]"},
        refusal_case{"too_many_named", "number,name,side,shape\n1,a,,,x\n",
                     "t.csv line 2: expected number,name[,side,shape]"},
        refusal_case{"name_column_last", "pin,hidden,name\n1,no\n",
                     "t.csv line 2: expected number,hidden,name"},
        refusal_case{"blank_in_number", "1 2,a\n", "t.csv line 1: not a pin number: \"1 2\""},
        refusal_case{"quote_in_number", "\"A\"\"1\",a\n", "t.csv line 1: not a pin number: \"A\"1\""},
        refusal_case{"control_in_number", "A\x7F,a\n", "t.csv line 1: not a pin number: \"A\x7F\""},
        refusal_case{"number_of_17_bytes", "12345678901234567,a\n",
                     "t.csv line 1: not a pin number: \"12345678901234567\""},
        refusal_case{"empty_number", " ,a\n", "t.csv line 1: not a pin number: \"\""},
        refusal_case{"text_after_a_quoted_field", "1,\"a\"b,input\n",
                     "t.csv line 1: text after a quoted field"},
        refusal_case{"no_closing_quote", "1,\"a,input\n", "t.csv line 1: no closing quote"},
        // A header's quotes are read as any line's.
        refusal_case{"text_after_a_quoted_header_field", "number,\"name\"x,unit\n1,a,A\n",
                     "t.csv line 1: text after a quoted field"},
        refusal_case{"text_after_a_quoted_tab_header_field", "# pins\nnumber\t\"name\"x\ttype\n1\ta\n",
                     "t.csv line 2: text after a quoted field"},
        refusal_case{"no_closing_quote_in_the_header", "pin,\"name\n1,a\n",
                     "t.csv line 1: no closing quote"},
        // Line numbers count every line of the file, skipped ones too.
        refusal_case{"given_twice", "# c\n\n1,a\n2,b\r\n1,c\n",
                     "t.csv line 5: pin number 1 given twice (first on line 3)"},
        refusal_case{"large_given_twice", "1,a\n99999999999,b\n99999999999,c\n",
                     "t.csv line 3: pin number 99999999999 given twice (first on line 2)"},
        refusal_case{"text_given_twice", "A1,a\nEP,b\nB1,c\nEP,d\nA1,e\n",
                     "t.csv line 4: pin number EP given twice (first on line 2)"},
        refusal_case{"text_given_three_times", "A1,a\nA1,b\nA1,c\n",
                     "t.csv line 2: pin number A1 given twice (first on line 1)"},
        // Numbers held to each other once all are read, near and far apart.
        refusal_case{"text_given_twice_among_many", text_numbers(40) + "P3,x\n",
                     "t.csv line 41: pin number P3 given twice (first on line 3)"},
        refusal_case{"text_given_twice_far_then_near", text_numbers(40) + "P3,x\nQ,y\nQ,z\n",
                     "t.csv line 41: pin number P3 given twice (first on line 3)"},
        // Numbers differ as text: "01" is not "1".
        refusal_case{"zero_padded_twice", "01,a\n1,b\n01,c\n",
                     "t.csv line 3: pin number 01 given twice (first on line 1)"},
        refusal_case{"blank_in_name", "1,a b\n", "t.csv line 1: Pin name cannot contain white space: \"a b\""},
        // A quoted tab chooses no tab table; the name then holds it.
        refusal_case{"quoted_tab_in_the_first_line", "1,\"A\tB\",input\n",
                     "t.csv line 1: Pin name cannot contain white space: \"A\tB\""},
        refusal_case{"quoted_blank_in_name", "1,a\n2,b\n3,c\n4,\"C D\"\n",
                     "t.csv line 4: Pin name cannot contain white space: \"C D\""},
        refusal_case{"name_not_utf8_in_a_header_table", "name,number\n\"\xb5\",1\n",
                     "t.csv line 2: not UTF-8 text"},
        // A lone CR ends a line, as LF does, and counts as one.
        refusal_case{"cr_ends_a_line", "1,a\rb c,input\n", "t.csv line 2: not a pin number: \"b c\""},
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
        refusal_case{"unknown_shape", "number,name,shape\n1,a,dot\n",
                     "t.csv line 2: unknown pin shape \"dot\""},
        refusal_case{"shape_letters_keep_their_case", "number,name,shape\n1,a,ci\n",
                     "t.csv line 2: unknown pin shape \"ci\""},
        refusal_case{"hidden_neither_yes_nor_no", "number,name,hidden\n1,a,maybe\n",
                     "t.csv line 2: hidden must be yes or no: \"maybe\""},
        refusal_case{"side_without_block", "number,name,side\n1,a,\n2,b,left\n",
                     "t.csv line 3: a side needs --type BLOCK"},
        refusal_case{"unknown_side", "number,name,side\n1,a,up\n", "t.csv line 2: unknown side \"up\""},
        refusal_case{"units_without_block", "number,name,unit\n1,a,A\n",
                     "t.csv line 2: units need --type BLOCK"},
        refusal_case{"no_unit", "number,name,unit\n1,a,\n", "t.csv line 2: no unit"},
        refusal_case{"unit_left_out", "number,name,unit\n1,a\n", "t.csv line 2: no unit"},
        // Within a line, field by field in column order; a number given twice
        // is the number's own fault.
        refusal_case{"number_before_name", "a b,a b,zz\n", "t.csv line 1: not a pin number: \"a b\""},
        refusal_case{"name_before_type", "1,a b,zz\n",
                     "t.csv line 1: Pin name cannot contain white space: \"a b\""},
        refusal_case{"shape_before_name", "number,shape,name\n1,dot,a b\n",
                     "t.csv line 2: unknown pin shape \"dot\""},
        refusal_case{"repeat_before_name", "EP,a\nEP,a b\n",
                     "t.csv line 2: pin number EP given twice (first on line 1)"},
        // Line by line: the first line at fault is named, whatever its fault.
        refusal_case{"repeat_before_a_later_type", "EP,a\nEP,b\n1,c,zz\n",
                     "t.csv line 2: pin number EP given twice (first on line 1)"},
        refusal_case{"type_before_a_later_repeat", "EP,a\n1,c,zz\nEP,b\n",
                     "t.csv line 2: unknown pin type \"zz\""},
        refusal_case{"repeat_before_a_later_decimal_repeat", "EP,a\nEP,b\n1,c\n1,d\n",
                     "t.csv line 2: pin number EP given twice (first on line 1)"},
        refusal_case{"decimal_repeat_before_a_later_repeat", "1,a\n1,b\nEP,c\nEP,d\n",
                     "t.csv line 2: pin number 1 given twice (first on line 1)"},
        refusal_case{"repeat_before_a_later_nul", "EP,a\nEP,b\n1,\0\n"s,
                     "t.csv line 2: pin number EP given twice (first on line 1)"},
        refusal_case{"name_before_its_repeated_number", "name,number\nx,EP\na b,EP\n",
                     "t.csv line 3: Pin name cannot contain white space: \"a b\""},
        refusal_case{"only_comments", "# nothing here\n\n", "no pins declared... use --help to get options"},
        refusal_case{"only_a_header", "number,name,type\n",
                     "no pins declared... use --help to get options"},
        refusal_case{"empty_file", "", "no pins declared... use --help to get options"}),
    [](const auto& info) { return info.param.label; });

struct order_case {
    std::string label;
    std::string table;
    std::vector<std::string> numbers;  // of the pin lines, in order
};

void PrintTo(const order_case& c, std::ostream* os) { *os << c.label; }

class ordering_a_table : public testing::scratch_folder,
                         public ::testing::WithParamInterface<order_case> {};

// Decimal numbers go in number order, gaps and all; any other number puts
// every pin in line order.
TEST_P(ordering_a_table, places_pins_by_number_or_by_line) {
    const order_case& c = GetParam();
    write_file("t.csv", c.table);
    const testing::run_result result = run_program({"--quiet", "--pins", "t.csv"});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(numbers_of(read_file("output.lib")), c.numbers);
}

INSTANTIATE_TEST_SUITE_P(
    tables, ordering_a_table,
    ::testing::Values(
        order_case{"decimals_with_gaps", "5,a\n1,b\n10,c\n", {"1", "5", "10"}},
        order_case{"decimals_beyond_the_line_count", "99999999999,a\n7,b\n3,c\n1,d\n",
                   {"1", "3", "7", "99999999999"}},
        // Indented lines are not counted as lines of pins, so 3 and 10 go by
        // their text, to the same order.
        order_case{"decimals_on_indented_lines", "  3,c\n1,a\n  10,j\n2,b\n",
                   {"1", "2", "3", "10"}},
        order_case{"exposed_pad", "3,a\n1,b\nEP,c\n2,d\n", {"3", "1", "EP", "2"}},
        order_case{"balls", "B1,a\nA2,b\nA1,c\n", {"B1", "A2", "A1"}},
        order_case{"zero_and_padded", "2,a\n0,b\n01,c\n", {"2", "0", "01"}},
        order_case{"a_word_that_heads_a_header", "1,a\nnumber,b\n", {"1", "number"}}),
    [](const auto& info) { return info.param.label; });

// A layout places pins in line order the way it places 1..n.
TEST_F(ordering_a_table, puts_text_numbers_where_1_to_n_would_stand) {
    for (const std::string layout : {"DIL", "QUAD", "LINE"}) {
        write_file("t.csv", "A1,x\nEP,y\nB1,z\n7,w\nMP,v\n");
        ASSERT_EQ(run_program({"--quiet", "--type", layout, "--pins", "t.csv"}).status, 0);
        std::string table = read_file("output.lib");
        ASSERT_EQ(run_program({"--quiet", "--type", layout, "x", "y", "z", "w", "v"}).status, 0);
        std::string listed = read_file("output.lib");
        for (const auto& [from, to] : {std::pair<std::string, std::string>{" x 1 ", " x A1 "},
                                       {" y 2 ", " y EP "},
                                       {" z 3 ", " z B1 "},
                                       {" w 4 ", " w 7 "},
                                       {" v 5 ", " v MP "}}) {
            const std::size_t at = listed.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            listed.replace(at, from.size(), to);
        }
        EXPECT_EQ(table, listed) << layout;
    }
}

// Units and sides, for a layout that places pins by function.
TEST(table_units, are_numbered_in_the_order_their_names_first_appear) {
    pin_list list;
    list.table = "number,unit,name,side\n1,B,a,left\n2,A,b,R\n3,B,c,top\n4,pwr,d,b\n5,A,e,\n";
    ASSERT_FALSE(parse_pin_table("t.csv", true, list));
    EXPECT_EQ(list.units, (std::vector<std::string_view>{"B", "A", "pwr"}));
    std::string seen;
    for (const pin_request& pin : list.pins)
        seen += std::string(pin.number) + ":" + std::to_string(pin.unit) + (pin.side ? pin.side : '-') + " ";
    EXPECT_EQ(seen, "1:1L 2:2R 3:1T 4:3B 5:2- ");
}

// Lines that give every field of the usual columns, number, name and type,
// are taken in that order; held here to the same lines under a header that
// orders the columns otherwise, whose fields are taken each by its column.
// A table refuses one field at most, as the order of the columns would
// choose which of two goes first.
TEST(usual_columns, are_read_as_the_same_columns_in_another_order) {
    using line = std::array<std::string, 3>;  // number, name, type
    const std::vector<std::vector<line>> tables = {
        {{"1", "a", "input"}, {"3", "c", ""}, {"2", "b", "W"}},
        {{"EP", "a", "output"}, {"1", "b", "no_connect"}, {"99999999999", "c", "p"}},
        {{"\"1\"", "\"a,b\"", " passive "}, {"2", "\"\"", "\"Power_In\""}},
        {{"1", "a", "input"}, {"1", "b", "output"}},
        {{"A1", "a", "input"}, {"B1", "b", "input"}, {"A1", "c", "input"}},
        {{"01", "a", "input"}, {"1 2", "b", "input"}},
        {{"1", "a b", "input"}},
        {{"1", "\xb5", "input"}},
        {{"1", "a", "inout"}},
        {{"1", "a", "\"input"}},
    };
    const auto read = [](const std::string& header, const std::vector<line>& lines,
                         std::array<int, 3> order) {
        std::string table = header + "\n";
        for (const line& fields : lines)
            table += fields[order[0]] + "," + fields[order[1]] + "," + fields[order[2]] + "\n";
        return testing::what_is_read(std::move(table));
    };
    for (const std::vector<line>& lines : tables) {
        const std::vector<std::string> usual = read("number,name,type", lines, {0, 1, 2});
        EXPECT_EQ(usual, read("type,number,name", lines, {2, 0, 1})) << lines[0][0];
        EXPECT_EQ(usual, read("name,type,number", lines, {1, 2, 0})) << lines[0][0];
    }
}

// The byte loop is_pin_number() reads words for.
bool pin_number_by_bytes(std::string_view text) {
    if (text.empty() || text.size() > 16) return false;
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7F || c == '"';
    });
}

// Every byte at every place of every length, then random texts of the bytes
// at the bounds of what a number may hold, several of them together.
TEST(pin_numbers, are_checked_as_the_byte_loop_checks_them) {
    for (std::size_t size = 0; size <= 17; ++size)
        for (std::size_t at = 0; at < std::max<std::size_t>(size, 1); ++at)
            for (int byte = 0; byte < 256; ++byte) {
                std::string text(size, 'A');
                if (size > 0) text[at] = static_cast<char>(byte);
                ASSERT_EQ(is_pin_number(text), pin_number_by_bytes(text))
                    << size << " bytes, " << byte << " at " << at;
            }
    const std::string bounds = "\x01\x1f\x20\x21\x22\x23\x7e\x7f\x80\xa0\xff" "A0"s;
    std::mt19937 random(27);
    for (int i = 0; i < 100000; ++i) {
        std::string text(random() % 18, 'A');
        for (char& c : text) c = bounds[random() % bounds.size()];
        ASSERT_EQ(is_pin_number(text), pin_number_by_bytes(text)) << ::testing::PrintToString(text);
    }
}

// Tables of numbers given twice at random among text ones of every length
// and case, decimal ones counted by value and beyond, with leading zeros,
// on lines indented past the count of lines that begin with a number, and
// now and then a line refused for its type: the first line at fault, held
// to what a map of the numbers seen line by line finds.
TEST(numbers_given_twice, are_found_at_the_line_a_map_finds_them) {
    std::mt19937 random(1027);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const std::string letters = "AaBbZz09_-+.";
    for (int table = 0; table < 400; ++table) {
        const std::size_t count = 1 + pick(table % 10 == 0 ? 3000 : 200);
        std::vector<std::string> numbers;
        std::string text = "number,name,type\n";
        std::map<std::string, std::size_t> first_on;
        std::string expected;  // "LINE: REASON" of the first line at fault
        for (std::size_t line = 2; line < count + 2; ++line) {
            std::string number;
            const std::size_t kind = pick(8);
            if (kind == 0 && !numbers.empty())
                number = numbers[pick(numbers.size())];
            else if (kind == 1)
                number = std::to_string(1 + pick(count + 2));
            else if (kind == 2)
                number = std::string(1 + pick(2), '0') + std::to_string(pick(count));
            else if (kind == 3)
                number = std::to_string(100000 + pick(1000000000));
            else {
                const std::size_t size = 1 + pick(16);
                while (number.size() < size) number += letters[pick(letters.size())];
            }
            numbers.push_back(number);
            const bool refused_type = pick(400) == 0;
            text += std::string(pick(3) == 0 ? 1 + pick(2) : 0, ' ') + number + ",a" +
                    (refused_type ? ",zz\n" : "\n");
            if (!expected.empty()) continue;
            const auto [at, added] = first_on.emplace(number, line);
            if (!added)
                expected = std::to_string(line) + ": pin number " + number +
                           " given twice (first on line " + std::to_string(at->second) + ")";
            else if (refused_type)
                expected = std::to_string(line) + ": unknown pin type \"zz\"";
        }
        pin_list list;
        list.table = text;
        const std::optional<failure> refused = parse_pin_table("t.csv", false, list);
        const std::string seen = refused ? std::to_string(refused->line) + ": " + refused->reason : "";
        ASSERT_EQ(seen, expected) << text;
        if (!refused) {
            EXPECT_EQ(list.pins.size(), count);
        }
    }
}

TEST(table_units, are_at_most_65535) {
    pin_list list;
    list.table = "number,name,unit\n";
    for (int i = 1; i <= 65536; ++i) list.table += std::to_string(i) + ",p,u" + std::to_string(i) + "\n";
    const std::optional<failure> refused = parse_pin_table("t.csv", true, list);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->line, 65537u);
    EXPECT_EQ(refused->reason, "more than 65535 units");
    list = {};
    list.table = "number,name,unit\n1,a,x y\n";
    EXPECT_EQ(parse_pin_table("t.csv", true, list)->reason, "unit cannot contain white space: \"x y\"");
}

class pins_option : public testing::scratch_folder {};

TEST_F(pins_option, is_refused_with_pin_arguments_or_without_a_value) {
    write_file("t.csv", "1,a\n");
    testing::run_result result = run_program({"--pins", "t.csv", "b"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "\n--pins cannot be used with pin arguments\n");
    result = run_program({"--quiet", "--pins"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "missing value for --pins... use --help to get options\n");
    EXPECT_EQ(entries("."), std::vector<std::string>{"t.csv"});
}

TEST_F(pins_option, counts_the_units_of_a_table_with_a_unit_column) {
    const std::string table = "number,name,unit\n1,a,X\n2,b,Y\n3,c,X\n";
    testing::run_result result = run_program({"--type", "BLOCK", "--pins", "-"}, table);
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, "\nPins: 3\nUnits: 2\nSaving library to: output.lib\n");
    EXPECT_NE(read_file("output.lib").find("DEF output U 0 20 Y Y 2 L N\n"), std::string::npos);
    result = run_program({"--quiet", "--type", "block", "--pins", "-"}, table);
    EXPECT_EQ(result.out, "");
    result = run_program({"--type", "BLOCK", "--pins", "-"}, "number,name,side\n1,a,top\n");
    EXPECT_EQ(result.out, "\nPins: 1\nSaving library to: output.lib\n");
}

TEST_F(pins_option, reports_a_table_it_cannot_read_on_standard_error) {
    fs::create_directory("folder.csv");
    for (const auto& [path, reason] :
         {std::pair<std::string, std::string>{"missing.csv", "No such file or directory"},
          {"folder.csv", "Is a directory"}}) {
        const testing::run_result result = run_program({"--quiet", "--pins", path});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Cannot read " + path + ": " + reason + "\n");
    }
    EXPECT_EQ(entries("."), std::vector<std::string>{"folder.csv"});
}

TEST_F(pins_option, reads_standard_input_for_a_dash) {
    testing::run_result result = run_program({"--pins", "-"}, "number,name\n2,B\n1,A,output\n");
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.out, "\nPins: 2\nSaving library to: output.lib\n");
    EXPECT_EQ(pins_of(read_file("output.lib")), (std::vector<std::string>{"A O", "B P"}));

    result = run_program({"--quiet", "--pins", "-"}, "1,a\n1,b\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "- line 2: pin number 1 given twice (first on line 1)\n");
}

TEST_F(pins_option, refuses_a_table_too_tall_for_kicad) {
    // 239,112 DIL pins reach 5,978,200 mils from the centre; one more is past
    // what KiCad reads back unchanged.
    for (const int count : {239112, 239113}) {
        std::string table;
        for (int i = 1; i <= count; ++i) table += std::to_string(i) + ",p\n";
        write_file("tall.csv", table);
        const testing::run_result result = run_program({"--pins", "tall.csv"});
        if (count == 239112) {
            EXPECT_EQ(result.status, 0) << result.out;
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out,
                      "\nPins: 239113\nSymbol too large: its coordinates would not fit the library "
                      "format\n");
        }
        fs::remove("output.lib");
    }
}

// However large or endless the table, the run ends with a word and within
// bounded memory: blank and comment lines cost nothing, a table past 256
// MiB is refused, and running out of memory is one more failure.
TEST_F(pins_option, keeps_its_memory_bounded) {
    std::FILE* sparse = std::fopen("huge.csv", "w");
    ASSERT_EQ(::ftruncate(::fileno(sparse), (off_t{256} << 20) + 1), 0);
    std::fclose(sparse);
    testing::run_result result = spawn_program({"--quiet", "--pins", "huge.csv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot read huge.csv: larger than 256 MiB\n");
    if (!testing::address_sanitized) {
        EXPECT_LT(result.peak_kib, 32 * 1024);
    }
    fs::remove("huge.csv");

    if (geteuid() == 0) {
        // A stream has no size to look at first.
        ASSERT_EQ(::mknod("zero", S_IFCHR | 0444, makedev(1, 5)), 0);
        result = spawn_program({"--quiet", "--pins", "zero"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Cannot read zero: larger than 256 MiB\n");
        fs::remove("zero");
    }

    constexpr std::size_t blank_lines = 32 << 20;
    write_file("blank.csv", std::string(blank_lines, '\n') + "# the pins\n1,a\n");
    result = spawn_program({"--quiet", "--pins", "blank.csv"});
    EXPECT_EQ(result.status, 0) << result.err;
    if (testing::address_sanitized) return;
    EXPECT_LT(result.peak_kib, 3 * blank_lines / 1024);

    std::string table;
    for (int i = 1; i <= 3000000; ++i) table += std::to_string(i) + ",a\n";
    write_file("many.csv", table);
    result = spawn_program({"--quiet", "--pins", "many.csv"}, [] {
        const struct rlimit limit {96 << 20, 96 << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Out of memory: no file was changed\n");
    EXPECT_EQ(entries("."), (std::vector<std::string>{"blank.csv", "many.csv", "output.lib"}));
}

// A table without types writes the very library that the numbered command
// line of its lines, in their order, writes: in every layout and format,
// new or added to.
TEST_F(pins_option, writes_what_the_numbered_command_line_writes) {
    std::mt19937 random(20261218);
    const std::vector<std::string> layouts{"DIL", "QUAD", "LINE"};
    for (int round = 0; round < 36; ++round) {
        const int count = 1 + static_cast<int>(random() % (round < 30 ? 40 : 400));
        std::vector<int> order(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i + 1;
        std::shuffle(order.begin(), order.end(), random);

        const bool tabs = random() % 2 == 0, crlf = random() % 3 == 0, header = random() % 2 == 0;
        const std::string separator = tabs ? "\t" : " , ";
        const std::string eol = crlf ? "\r\n" : "\n";
        std::string table = header ? "Number" + separator + "Name" + eol : "";
        std::vector<std::string> numbered{"--quiet", "--type", layouts[round % 3], "--auto_pin_type"};
        for (int n : order) {
            // Short and long names, some typed by name under --auto_pin_type.
            std::string name = n % 5 == 0 ? "VCC" : std::string(n % 7 == 0 ? n % 23 : 1, 'P');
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
        for (const std::string& run : {std::string("table"), std::string("command line")}) {
            const std::string file = run + "_" + library;
            if (add) write_file(file, round % 2 == 0
                                          ? "EESchema-LIBRARY Version 2.4\n#\n#End Library\n"
                                          : "(kicad_symbol_lib (version 20211014))\n");
            std::vector<std::string> args = numbered;
            args.insert(args.begin(), {"--library", file});
            if (run == "table") args = {"--quiet", "--type", layouts[round % 3], "--auto_pin_type",
                                        "--library", file, "--pins", "t.csv"};
            ASSERT_EQ(run_program(args).status, 0);
        }
        EXPECT_EQ(read_file("table_" + library), read_file("command line_" + library));
        fs::remove("table_" + library);
        fs::remove("command line_" + library);
    }
}

}  // namespace
}  // namespace pinwright
