// The BLOCK layout's rules, each on a small table shaped to show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support.h"
#include "symbol/klc_rules.h"
#include "symbol/symbol.h"

namespace pinwright {
namespace {

using testing::draw;
using testing::drawn_table;
using testing::edge_of;

// A unit's visible pins edge by edge, as a librarian reads them: left and
// right top down, top and bottom left to right, "_" for each empty place:
// "L:RESET _ IN R:PB0 PB1 T:VCC B:GND".
std::string drawing(const symbol& sym, std::uint16_t unit = 1) {
    std::map<char, std::vector<std::size_t>> by_edge;
    for (std::size_t i = 0; i < sym.pins.size(); ++i)
        if (sym.requested[i].unit == unit && sym.pins[i].visible)
            by_edge[edge_of(sym.pins[i])].push_back(i);
    std::string text;
    for (const char e : {'L', 'R', 'T', 'B'}) {
        std::vector<std::size_t>& row = by_edge[e];
        if (row.empty()) continue;
        const bool side = e == 'L' || e == 'R';
        const auto along = [&](std::size_t i) {
            return side ? -sym.pins[i].at.y : sym.pins[i].at.x;
        };
        std::sort(row.begin(), row.end(),
                  [&](std::size_t a, std::size_t b) { return along(a) < along(b); });
        text += text.empty() ? "" : " ";
        text += std::string(1, e) + ':';
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (j > 0)
                for (int step = 100; step < along(row[j]) - along(row[j - 1]); step += 100)
                    text += "_ ";
            text += std::string(sym.requested[row[j]].name) + (j + 1 < row.size() ? " " : "");
        }
    }
    return text;
}

// number,name,type lines for the pins of a port: `count` pins from 0,
// listed from the highest number down, as package numbers often run.
std::string port(std::string_view prefix, int count, int& number, std::string_view suffix = "") {
    std::string lines;
    for (int i = count - 1; i >= 0; --i)
        lines += std::to_string(number++) + "," + std::string(prefix) + std::to_string(i) +
                 std::string(suffix) + ",bidirectional\n";
    return lines;
}

struct drawing_case {
    std::string label;
    std::string table;
    std::string drawn;  // unit 1
};

void PrintTo(const drawing_case& c, std::ostream* os) { *os << c.label; }

class block_drawing : public ::testing::TestWithParam<drawing_case> {};

TEST_P(block_drawing, stands_each_pin_where_a_librarian_would) {
    const drawing_case& c = GetParam();
    drawn_table drawn;
    draw("number,name,type\n" + c.table, drawn);
    ASSERT_TRUE(drawn.sym);
    EXPECT_EQ(drawing(*drawn.sym), c.drawn);
    EXPECT_EQ(testing::klc_breaches(*drawn.sym), "");
}

std::vector<drawing_case> drawing_cases() {
    std::vector<drawing_case> cases;
    int n = 1;
    // Ports and the right edge's pins within 24 places: every port right,
    // the system pin and the input left, the last shared pin where the
    // sides balance.
    cases.push_back({"ports_right",
                     port("PB", 2, n) + port("PC", 2, n) +
                         "5,~{RESET},bidirectional\n6,VCC,power_in\n7,GND,power_in\n8,IN,input\n"
                         "9,SDA,bidirectional\n",
                     "L:~{RESET} _ IN _ SDA R:PB0 PB1 _ PC0 PC1 T:VCC B:GND"});
    // Beyond 24 places the ports are cut whole where the sides balance, the
    // first on the right; the left reads upward in group order.
    n = 1;
    cases.push_back({"ports_cut",
                     port("PA", 5, n) + port("PB", 5, n) + port("PC", 5, n) + port("PD", 5, n) +
                         port("PE", 5, n),
                     "L:PE0 PE1 PE2 PE3 PE4 _ PD0 PD1 PD2 PD3 PD4 _ PC0 PC1 PC2 PC3 PC4 "
                     "R:PA0 PA1 PA2 PA3 PA4 _ PB0 PB1 PB2 PB3 PB4"});
    // A port larger than half the sides is split where they balance, in its
    // own order.
    n = 1;
    cases.push_back({"port_split",
                     port("PA", 30, n) + "31,IN,input\n32,INB,input\n",
                     [] {
                         std::string left = "L:IN INB _", right = "R:";
                         for (int i = 0; i < 30; ++i)
                             (i < 16 ? right : left) += " PA" + std::to_string(i);
                         right.erase(2, 1);
                         return left + " " + right;
                     }()});
    // The same in a unit large enough to be ordered a byte at a time.
    n = 1;
    cases.push_back({"port_split_large", port("PA", 1100, n) + "1101,IN,input\n1102,INB,input\n",
                     [] {
                         std::string left = "L:IN INB _", right = "R:";
                         for (int i = 0; i < 1100; ++i)
                             (i < 551 ? right : left) += " PA" + std::to_string(i);
                         right.erase(2, 1);
                         return left + " " + right;
                     }()});
    // A port split between two names of one number orders them by what
    // follows it, whatever the table's order.
    cases.push_back({"port_split_past_the_number",
                     [] {
                         std::string table;
                         int number = 1;
                         for (int i = 14; i >= 0; --i)
                             for (const char* half : {"B", "A"})
                                 table += std::to_string(number++) + ",D" + std::to_string(i) +
                                          half + ",bidirectional\n";
                         return table + "31,IN,input\n32,INB,input\n33,INC,input\n34,IND,input\n";
                     }(),
                     "L:IN INB INC IND _ D8B D9A D9B D10A D10B D11A D11B D12A D12B D13A D13B D14A "
                     "D14B R:D0A D0B D1A D1B D2A D2B D3A D3B D4A D4B D5A D5B D6A D6B D7A D7B D8A"});
    // System pins go left whatever the balance; the port goes right.
    n = 1;
    cases.push_back({"system_left", port("D", 4, n) + "5,NRST,bidirectional\n6,BOOT0,unspecified\n",
                     "L:BOOT0 NRST R:D0 D1 D2 D3"});
    // Grounds, supplies, references and power outputs by name and type; a
    // supply's name typed passive is shared like any passive pin.
    cases.push_back({"power_pins",
                     "1,VDD,power_in\n2,GNDIO,power_in\n3,VREF+,power_in\n4,VCAP_1,power_in\n"
                     "5,VDD_CORE_CAP,power_out\n6,EP,power_in\n7,-VS,power_in\n8,VCC,passive\n"
                     "9,OUT,output\n",
                     "L:VREF+ _ VCC VCAP_1 R:OUT VDD_CORE_CAP T:VDD B:-VS EP GNDIO"});
    // Pins of one name stand together: passive and power pins on one
    // place, others side by side.
    cases.push_back({"namesakes",
                     "1,GND,passive\n2,VBUS,passive\n3,D+,bidirectional\n4,D-,bidirectional\n"
                     "5,CC1,bidirectional\n6,VBUS,passive\n7,D+,bidirectional\n8,D-,bidirectional\n"
                     "9,GND,passive\n10,SBU1,bidirectional\n",
                     "L:VBUS SBU1 D- D- R:CC1 D+ D+ B:GND"});
    // Pins without a rule's edge share the sides; the left takes the extra
    // one and reads upward in name order.
    cases.push_back({"named_pins", "1,a,passive\n2,b,passive\n3,c,passive\n", "L:c b R:a"});
    // Names of one number in a group go by what follows it, whatever the
    // table's order: the pins' own order settles only what the names do not.
    cases.push_back({"names_past_their_number",
                     "1,D1B,output\n2,D1A,output\n3,D2,output\n4,D1,output\n5,D1B,output\n",
                     "R:D1 D1A D1B D1B D2"});
    // Numbers too large for the order's 32 bits still stand by number.
    cases.push_back({"numbers_past_32_bits",
                     "1,D4294967297,output\n2,D4294967296,output\n3,D4294967295,output\n"
                     "4,D4294967294,output\n5,D1B,output\n",
                     "R:D1B D4294967294 D4294967295 D4294967296 D4294967297"});
    // Ball numbers never stack.
    cases.push_back({"balls", "A1,VCC,power_in\nA2,VCC,power_in\nB1,IN,input\nB2,GND,power_in\n",
                     "L:IN T:VCC VCC B:GND"});
    // A unit of supplies and grounds only is drawn down its sides: supplies,
    // then grounds, each in natural name order, the first half on the left.
    cases.push_back({"power_only",
                     "1,GND,power_in\n2,VCC,power_in\n3,VSS,power_in\n4,VDDIO2,power_in\n"
                     "5,GND,power_in\n6,AGND,power_in\n7,VDDIO10,power_in\n8,VCC,power_in\n",
                     "L:VCC VCC VDDIO2 VDDIO10 R:AGND GND GND VSS"});
    cases.push_back({"seven_power_pins_stack",
                     "1,GND,power_in\n2,VCC,power_in\n3,VSS,power_in\n4,VDDIO2,power_in\n"
                     "5,GND,power_in\n6,AGND,power_in\n7,VCC,power_in\n",
                     "T:VCC VDDIO2 B:AGND GND VSS"});
    // Pins of one place in one group stand in the table's order, whether
    // the rules gave them their edge or shared them out to it.
    cases.push_back({"one_place_shared_and_not", [] {
                         std::string table = "1,~{PA1},bidirectional\n2,PA1,input\n";
                         for (int i = 0; i < 30; ++i)
                             table += std::to_string(3 + i) + ",OUT" + std::to_string(i) + ",output\n";
                         return table;
                     }(),
                     "L:~{PA1} PA1 R:OUT0 OUT1 OUT2 OUT3 OUT4 OUT5 OUT6 OUT7 OUT8 OUT9 OUT10 OUT11 "
                     "OUT12 OUT13 OUT14 OUT15 OUT16 OUT17 OUT18 OUT19 OUT20 OUT21 OUT22 OUT23 OUT24 "
                     "OUT25 OUT26 OUT27 OUT28 OUT29"});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(tables, block_drawing, ::testing::ValuesIn(drawing_cases()),
                         [](const auto& info) { return info.param.label; });

TEST(block_drawing, keeps_a_bank_whole_the_lowest_left_and_pairs_p_above_n) {
    std::string table = "number,name,type\n";
    int n = 1;
    for (const char* bank : {"_15", "_14"})
        for (int pair = 13; pair >= 1; --pair)
            for (const char* side : {"N", "P"})
                table += std::to_string(n++) + ",IO_L" + std::to_string(pair) + side + "_T0" +
                         bank + ",bidirectional\n";
    drawn_table drawn;
    draw(table, drawn);
    ASSERT_TRUE(drawn.sym);
    const std::string text = drawing(*drawn.sym);
    const std::string left = text.substr(0, text.find(" R:")), right = text.substr(left.size());
    EXPECT_TRUE(left.starts_with("L:IO_L1P_T0_14 IO_L1N_T0_14 IO_L2P_T0_14 IO_L2N_T0_14")) << left;
    EXPECT_TRUE(left.ends_with("IO_L13P_T0_14 IO_L13N_T0_14")) << left;
    EXPECT_TRUE(right.starts_with(" R:IO_L1P_T0_15 IO_L1N_T0_15 IO_L2P_T0_15")) << right;
    EXPECT_EQ(left.find("_15"), std::string::npos);
    EXPECT_EQ(right.find("_14"), std::string::npos);
}

// Reset, boot, clock, debug and enable pins go left whatever the balance;
// names that only begin like them are shared, here all to the right.
TEST(block_drawing, stands_the_system_pins_left) {
    const std::vector<std::string_view> system = {
        "AREF",  "BOOT0", "CE",    "CLK",   "CLKIN",  "CLKOUT", "EN",     "ENABLE", "EXTAL",
        "HWB",   "JTAG_TMS", "MCLR", "NMI", "NRESET", "NRST",   "OSC_IN", "PDI_DATA", "PROG",
        "PWRON", "RESET", "RST_N", "SWCLK", "SWDIO", "TCK",    "TDI",    "TDO",    "TEST",
        "TMS",   "TRST",  "UPDI",  "WAKEUP", "X1",   "XTAL2",  "~{RESET}"};
    const std::vector<std::string_view> others = {"XA", "CLKX", "ENX", "SDA", "TX", "AREF2"};
    std::string table = "number,name,type\n";
    int n = 1;
    for (const auto* names : {&system, &others})
        for (const std::string_view name : *names)
            table += std::to_string(n++) + "," + std::string(name) + ",bidirectional\n";
    drawn_table drawn;
    draw(table, drawn);
    ASSERT_TRUE(drawn.sym);
    for (std::size_t i = 0; i < drawn.sym->pins.size(); ++i) {
        const std::string_view name = drawn.sym->requested[i].name;
        const bool is_system = std::find(system.begin(), system.end(), name) != system.end();
        EXPECT_EQ(edge_of(drawn.sym->pins[i]), is_system ? 'L' : 'R') << name;
    }
}

// Ground names go to the bottom whatever the pin's type; names that only
// begin like them stand where their type puts an input, on the left. A
// supply's type adds the rails, pads and names that hold GND; a reference
// ending in "-" stays a reference.
TEST(block_drawing, stands_the_grounds_at_the_bottom) {
    struct named {
        std::string_view type;
        std::vector<std::string_view> bottom, other;
    };
    const named cases[] = {
        {"input",
         {"GND", "GNDA", "GNDD", "GND_IO", "GND2", "VSS", "VSSA", "VSS_1", "VSS0", "AGND", "DGND",
          "PGND", "AVSS", "DVSS", "VEE", "V-"},
         {"GN", "GNDX", "GNDAX", "GNDDA", "VSSD", "VSSX", "PVSS", "XGND", "AGNDX", "DGN", "VE",
          "VEEX", "V", "V+", "G", "VSSAB", "~{GND}X"}},
        {"power_in",
         {"XGNDY", "AVSS2", "DVEE", "VSS", "-VS", "0V", "V-", "VNEG", "COM", "VS-", "VH-", "EP",
          "EP1", "PAD", "PAD_2", "EPAD", "TAB", "SLUG", "GNDIO"},
         {"VREF-", "VCC", "EPX", "TABLE", "COMA", "V", "-X", "AVS", "VNEG2"}},
    };
    for (const named& c : cases) {
        std::string table = "number,name,type\n";
        int n = 1;
        for (const auto* names : {&c.bottom, &c.other})
            for (const std::string_view name : *names)
                table += std::to_string(n++) + "," + std::string(name) + "," + std::string(c.type) +
                         "\n";
        drawn_table drawn;
        draw(table, drawn);
        ASSERT_TRUE(drawn.sym);
        for (std::size_t i = 0; i < drawn.sym->pins.size(); ++i) {
            const std::string_view name = drawn.sym->requested[i].name;
            const bool bottom = std::find(c.bottom.begin(), c.bottom.end(), name) != c.bottom.end();
            EXPECT_EQ(edge_of(drawn.sym->pins[i]) == 'B', bottom) << c.type << " " << name;
        }
    }
}

// Units of one kind are drawn alike, whichever way their package numbers
// run.
TEST(block_drawing, draws_units_of_one_kind_alike) {
    drawn_table drawn;
    draw("number,name,type,unit\n1,OUT,output,A\n2,-,input,A\n3,+,input,A\n4,V-,power_in,P\n"
         "5,+,input,B\n6,-,input,B\n7,OUT,output,B\n8,V+,power_in,P\n",
         drawn);
    ASSERT_TRUE(drawn.sym);
    EXPECT_EQ(drawing(*drawn.sym, 1), "L:+ - R:OUT");
    EXPECT_EQ(drawing(*drawn.sym, 3), "L:+ - R:OUT");
    EXPECT_EQ(drawing(*drawn.sym, 2), "T:V+ B:V-");
}

// A side the table gives is the user's drawing: its pins first, in the
// table's line order, never stacked with a pin of another edge.
TEST(block_drawing, stands_a_tables_sides_first_in_line_order) {
    drawn_table drawn;
    draw("number,name,type,side\n5,IO,bidirectional,left\n1,GND,power_in,left\n2,IN,input,\n"
         "3,EN,input,right\n4,OUT,output,\n6,GND,power_in,\n7,X,passive,top\n8,CLK,input,L\n"
         "9,VCC,power_in,bottom\n",
         drawn);
    ASSERT_TRUE(drawn.sym);
    EXPECT_EQ(drawing(*drawn.sym), "L:IO GND CLK _ IN R:EN _ OUT T:X B:VCC _ GND");
}

// A pin the table hides stands on the first visible pin of its name and
// type, a ball number too; it becomes passive, the visible one keeps its
// type.
TEST(block_drawing, stands_a_hidden_pin_on_its_visible_namesake) {
    drawn_table drawn;
    draw("number,name,type,hidden\nA1,VDDA,power_in,yes\nA2,VDDA,power_in,no\nA3,IN,input,\n"
         "A4,VDDA,power_in,yes\nA5,NC,no_connect,yes\n",
         drawn);
    ASSERT_TRUE(drawn.sym);
    const auto& pins = drawn.sym->pins;
    for (const std::size_t i : {0u, 3u}) {
        EXPECT_FALSE(pins[i].visible) << i;
        EXPECT_EQ(pins[i].type, 'P') << i;
        EXPECT_EQ(pins[i].at.x, pins[1].at.x) << i;
        EXPECT_EQ(pins[i].at.y, pins[1].at.y) << i;
    }
    EXPECT_TRUE(pins[1].visible);
    EXPECT_EQ(pins[1].type, 'W');
    EXPECT_EQ(testing::klc_breaches(*drawn.sym), "");
    symbol_request request;
    request.layout = symbol_layout::BLOCK;
    request.pins = drawn.list.pins;
    EXPECT_FALSE(lonely_hidden_pin(request));
}

TEST(block_drawing, finds_the_hidden_pin_that_stands_on_nothing) {
    drawn_table drawn;
    // A hidden GND of another type than the visible one, and a hidden pin
    // of another unit, have nothing to stand on.
    draw("number,name,type,hidden,unit\n1,GND,power_in,,a\n2,GND,passive,yes,a\n3,NC,,yes,a\n",
         drawn);
    symbol_request request;
    request.layout = symbol_layout::BLOCK;
    request.pins = drawn.list.pins;
    EXPECT_EQ(lonely_hidden_pin(request), 1u);
    request.layout = symbol_layout::DIL;
    EXPECT_FALSE(lonely_hidden_pin(request));
    drawn_table units;
    draw("number,name,type,hidden,unit\n1,VCC,power_in,,a\n2,VCC,power_in,yes,b\n", units);
    request.layout = symbol_layout::BLOCK;
    request.pins = units.list.pins;
    EXPECT_EQ(lonely_hidden_pin(request), 1u);
}

// KiCad draws "~{RESET}" as "RESET": the body is as wide as for "~RESET".
TEST(block_drawing, counts_a_name_as_kicad_shows_it) {
    drawn_table marked, plain;
    draw("number,name,type\n1,~{RESET},input\n2,~{RESET},output\n", marked);
    draw("number,name,type\n1,~RESET,input\n2,~RESET,output\n", plain);
    ASSERT_TRUE(marked.sym && plain.sym);
    EXPECT_EQ(marked.sym->units[0].body.end.x, plain.sym->units[0].body.end.x);
}

}  // namespace
}  // namespace pinwright
