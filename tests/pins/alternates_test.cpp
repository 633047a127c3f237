// Pin alternates: what a table's alternates column gives each pin, every
// way it is refused, the type a layout gives an alternate without one, and
// the text every KiCad writes for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pins/pin_table.h"
#include "support.h"

namespace pinwright {
namespace {

using testing::entries;
using testing::read_file;
using testing::run_program;
using testing::write_file;

const std::string data = PINWRIGHT_SOURCE_DIR "/tests/data/";

// Each pin's alternates as "NAME:T:shape" between spaces, T the type letter
// or '-' for the pin's own.
std::vector<std::string> alternates_of(const pin_list& list) {
    std::vector<std::string> pins;
    const pin_alternates all = list.alternates_by_pin();
    for (std::size_t i = 0; i < list.pins.size(); ++i) {
        std::string text;
        for (const pin_alternate& alternate : all.of(i)) {
            if (!text.empty()) text += ' ';
            text.append(alternate.name).append(":");
            text += alternate.type != 0 ? alternate.type : '-';
            text.append(":").append(shape_of(alternate.shape).word);
        }
        pins.push_back(text);
    }
    return pins;
}

struct reading_case {
    std::string label;
    std::string table;
    std::vector<std::string> pins;
    std::size_t first_line = 0;  // the first line that gives alternates
};

void PrintTo(const reading_case& c, std::ostream* os) { *os << c.label; }

class reading_alternates : public ::testing::TestWithParam<reading_case> {};

TEST_P(reading_alternates, gives_each_pin_its_own_in_kicads_order) {
    const reading_case& c = GetParam();
    pin_list list;
    list.table = c.table;
    const std::optional<failure> refused = parse_pin_table("pins.csv", true, list);
    ASSERT_FALSE(refused) << refused->reason;
    EXPECT_EQ(alternates_of(list), c.pins);
    EXPECT_EQ(list.alternates_line, c.first_line);
}

INSTANTIATE_TEST_SUITE_P(
    tables, reading_alternates,
    ::testing::Values(
        reading_case{"none", "number,name,alternates\n1,A,\n2,B\n", {"", ""}},
        // KiCad keeps them in a map by the name it writes: code-point order,
        // an overbar as "~{".
        reading_case{"kicad_order",
                     "number,name,alternates\n1,P,b a B ~x \xC2\xB5 _\n",
                     {"B:-:line _:-:line a:-:line b:-:line ~x:-:line \xC2\xB5:-:line"},
                     2},
        reading_case{"types_and_shapes",
                     "number,name,alternates\n1,P,A:output:clock B:I C::inverted D: E:: F:W:\n",
                     {"A:O:clock B:I:line C:-:inverted D:-:line E:-:line F:W:line"},
                     2},
        // A part left out is the pin's own shape, whichever column comes first.
        reading_case{"own_shape",
                     "number,alternates,name,shape\n1,A B:O:line,P,inverted\n2,C,Q\n",
                     {"A:-:inverted B:O:line", "C:-:line"},
                     2},
        reading_case{"no_name_is_no_alternate",
                     "number,name,alternates\n1,P,~ :input ~:O A\n2,Q,~\n",
                     {"A:-:line", ""},
                     2},
        reading_case{"quoted_with_comma_and_quote",
                     "number,name,alternates\n1,P,\"X,Y  Q\"\"Z:output\"\n",
                     {"Q\"Z:O:line X,Y:-:line"},
                     2},
        reading_case{"tab_table", "pin\tname\talternates\n1\tP\t\n2\tQ\tTX:output RX:input\n",
                     {"", "RX:I:line TX:O:line"},
                     3},
        // Decimal numbers put the pins in number order; the first line that
        // gives alternates is still the first line.
        reading_case{"number_order", "number,name,alternates\n2,Q,B\n1,P,A\n",
                     {"A:-:line", "B:-:line"},
                     2},
        // Each pin's run moves with it, an empty one too.
        reading_case{"number_order_of_runs", "number,name,alternates\n3,R,D C\n1,P,\n2,Q,B\n",
                     {"", "B:-:line", "C:-:line D:-:line"},
                     2}),
    [](const auto& info) { return info.param.label; });

struct refusal_case {
    std::string label;
    std::string table;
    std::string message;
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.label; }

class refusing_alternates : public testing::scratch_folder,
                            public ::testing::WithParamInterface<refusal_case> {};

TEST_P(refusing_alternates, says_which_line_and_writes_nothing) {
    const refusal_case& c = GetParam();
    write_file("pins.csv", c.table);
    const testing::run_result result = run_program(
        {"--quiet", "--type", "BLOCK", "--library", "new.kicad_sym", "--pins", "pins.csv"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.message + "\n");
    EXPECT_EQ(entries("."), std::vector<std::string>{"pins.csv"});
}

INSTANTIATE_TEST_SUITE_P(
    tables, refusing_alternates,
    ::testing::Values(
        refusal_case{"given_twice", "number,name,alternates\n1,P,A\n2,Q,B C B:output\n",
                     "pins.csv line 3: alternate B given twice"},
        // Both are "~{A}" to KiCad, which would keep one.
        refusal_case{"given_twice_as_kicad_writes_it", "number,name,alternates\n1,P,~A ~A~\n",
                     "pins.csv line 2: alternate ~A~ given twice"},
        refusal_case{"pin_own_name", "number,name,alternates\n1,~RST,RESET ~RST~:input\n",
                     "pins.csv line 2: alternate ~RST~ is the pin's own name"},
        refusal_case{"first_refused_in_given_order", "number,name,alternates\n1,P,B A B P\n",
                     "pins.csv line 2: alternate B given twice"},
        // An alternate's name keeps to the rules of a pin's.
        refusal_case{"blank_in_a_quoted_name", "number,name,alternates\n1,PA9,\"TX\tRX\"\n",
                     "pins.csv line 2: Pin name cannot contain white space: \"TX\tRX\""},
        refusal_case{"control_byte_in_a_name", "number,name,alternates\n1,PA9,\"TX\x7F\"\n",
                     "pins.csv line 2: Pin name cannot contain \"\\x7F\": \"TX\\x7F\""},
        refusal_case{"unknown_type",
                     "number,name,alternates\n1,PA9,USART1_TX:outp\n",
                     "pins.csv line 2: unknown pin type \"outp\" of alternate USART1_TX"},
        refusal_case{"unknown_shape", "number,name,alternates\n1,PA9,TX:output:dot\n",
                     "pins.csv line 2: unknown pin shape \"dot\" of alternate TX"},
        refusal_case{"extra_part_is_the_shape", "number,name,alternates\n1,PA9,TX:O:line:x\n",
                     "pins.csv line 2: unknown pin shape \"line:x\" of alternate TX"},
        // Fields are checked in column order.
        refusal_case{"before_a_later_field", "number,alternates,name,type\n1,TX:outp,P,inout\n",
                     "pins.csv line 2: unknown pin type \"outp\" of alternate TX"},
        refusal_case{"after_an_earlier_field", "number,name,type,alternates\n1,P,inout,TX:outp\n",
                     "pins.csv line 2: unknown pin type \"inout\""}),
    [](const auto& info) { return info.param.label; });

class legacy_library : public testing::scratch_folder {};

// A .lib has no place for alternates: the run stops before any library
// is read or written, naming the first line that gives one.
TEST_F(legacy_library, refuses_a_table_with_alternates) {
    write_file("pins.csv", "number,name,alternates\n1,A,\n2,B,\n3,C,TX\n4,D,RX\n");
    write_file("old.lib", "not even a library");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--quiet", "--pins", "pins.csv"},
          std::vector<std::string>{"--library", "old.lib", "--pins", "pins.csv"}}) {
        SCOPED_TRACE(testing::command_line(args));
        const testing::run_result result = run_program(args);
        EXPECT_EQ(result.status, 1);
        const std::string blank = args[0] == "--quiet" ? "" : "\n";
        EXPECT_EQ(result.out, blank + "pins.csv line 4: alternates need a .kicad_sym library\n");
        EXPECT_EQ(entries("."), (std::vector<std::string>{"old.lib", "pins.csv"}));
        EXPECT_EQ(read_file("old.lib"), "not even a library");
    }
    // A column without any alternate is no alternate.
    write_file("pins.csv", "number,name,alternates\n1,A,\n2,B,~\n");
    EXPECT_EQ(run_program({"--quiet", "--pins", "pins.csv"}).status, 0);
}

// The layout decides the type of a pin given none; an alternate given none
// takes that, whatever decided it. The body is the one the pins' own names
// make.
TEST(alternates_in_a_layout, take_the_pins_type_and_leave_the_drawing_alone) {
    const std::vector<std::string_view> names{"VCC", "NC", "PA0", "VCC", "GND"};
    testing::pins_in_order plain("u", symbol_layout::BLOCK, names, true);
    testing::pins_in_order with("u", symbol_layout::BLOCK, names, true);
    std::vector<pin_alternate> alternates;
    std::vector<std::uint32_t> ends;
    for (std::size_t i = 0; i < names.size(); ++i) {
        alternates.push_back({"A_LONG_ALTERNATE_NAME_WIDER_THAN_ANY_BODY", 0});
        alternates.push_back({"B", 'O', pin_shape::clock});
        ends.push_back(static_cast<std::uint32_t>(alternates.size()));
    }
    with.request.alternates = {alternates, ends};
    const symbol bare = testing::symbol_of(plain);
    const symbol sym = testing::symbol_of(with);
    ASSERT_EQ(sym.pins.size(), names.size());
    EXPECT_EQ(sym.units[0].body.start.x, bare.units[0].body.start.x);
    EXPECT_EQ(sym.units[0].body.end.y, bare.units[0].body.end.y);
    // VCC is a supply by its name, NC unconnected by BLOCK's rule, PA0
    // unspecified, the second VCC stacked and passive.
    const std::string types = "WNUPW";
    for (std::size_t i = 0; i < sym.pins.size(); ++i) {
        SCOPED_TRACE(sym.requested[i].name);
        EXPECT_EQ(sym.pins[i].at.x, bare.pins[i].at.x);
        EXPECT_EQ(sym.pins[i].at.y, bare.pins[i].at.y);
        const std::span<const pin_alternate> own = sym.alternates.of(i);
        ASSERT_EQ(own.size(), 2u);
        EXPECT_EQ(own[0].type, types[i]);
        EXPECT_EQ(own[0].shape, pin_shape::line);
        EXPECT_EQ(own[1].type, 'O');
        EXPECT_EQ(own[1].shape, pin_shape::clock);
    }
}

// The text KiCad's own save gives a library's header lines.
std::string as_written_by_pinwright(std::string saved) {
    const std::string version = PINWRIGHT_VERSION;
    const std::string major_minor = version.substr(0, version.rfind('.'));
    for (const auto& [kicad, ours] :
         {std::pair<std::string, std::string>{"(generator kicad_symbol_editor)",
                                              "(generator pinwright)"},
          {"(generator \"kicad_symbol_editor\")", "(generator \"pinwright\")"},
          {"(generator_version \"9.0\")", "(generator_version \"" + major_minor + "\")"}})
        if (const std::size_t at = saved.find(kicad); at != std::string::npos)
            saved.replace(at, kicad.size(), ours);
    return saved;
}

class alternates_written : public testing::scratch_folder {};

// KiCad 6 (nested lists) and KiCad 9 (one list a line) each saved the
// library made of tests/data/alternates.csv; KiCad 9 also upgrades the
// KiCad 6, 7 and 8 texts to its own, byte for byte.
TEST_F(alternates_written, are_what_kicad_6_and_9_save) {
    for (const auto& [release, reference] :
         {std::pair<std::string, std::string>{"6", "alternates_block.kicad_sym"},
          {"9", "alternates_block_kicad9.kicad_sym"}}) {
        SCOPED_TRACE("KiCad " + release);
        const std::string library = "new" + release + ".kicad_sym";
        ASSERT_EQ(run_program({"--quiet", "--type", "BLOCK", "--name", "ALT_MCU", "--library",
                               library, "--kicad_version", release, "--pins",
                               data + "alternates.csv"})
                      .status,
                  0);
        EXPECT_EQ(read_file(library), as_written_by_pinwright(read_file(data + reference)));
    }
}

// Adding a symbol with alternates to a library of each KiCad keeps the
// library's other bytes, and adding it again changes nothing.
TEST_F(alternates_written, keep_every_other_byte_of_a_library) {
    for (const std::string release : {"6", "7", "8", "9", "10"}) {
        SCOPED_TRACE("KiCad " + release);
        const std::string excerpt = read_file(data + "excerpt_kicad" + release + ".kicad_sym");
        write_file("lib.kicad_sym", excerpt);
        const std::vector<std::string> add{"--quiet", "--type",        "BLOCK",
                                           "--name",  "ALT_MCU",       "--library",
                                           "lib.kicad_sym", "--pins", data + "alternates.csv"};
        ASSERT_EQ(run_program(add).status, 0);
        const std::string once = read_file("lib.kicad_sym");
        // The symbol's lines, from its indent to its closing parenthesis.
        const std::size_t head = once.find("(symbol \"ALT_MCU\"");
        ASSERT_NE(head, std::string::npos);
        const std::size_t line = once.rfind('\n', head) + 1;
        const std::string indent = once.substr(line, head - line);
        const std::size_t end = once.find("\n" + indent + ")\n", head) + indent.size() + 3;
        EXPECT_EQ(once.substr(0, line) + once.substr(end), excerpt);
        EXPECT_NE(once.find("(alternate \"~{RTS}\" open_collector inverted_clock)"),
                  std::string::npos);
        ASSERT_EQ(run_program(add).status, 0);
        EXPECT_EQ(read_file("lib.kicad_sym"), once);
    }
}

}  // namespace
}  // namespace pinwright
