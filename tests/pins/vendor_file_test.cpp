// Vendors' pin files: what ST's MCU files and Microchip's device files say
// of each pin, its name, type and alternates, and every way they are
// refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pins/atdf_file.h"
#include "pins/vendor_file.h"
#include "support.h"

namespace pinwright {
namespace {

using testing::read_file;
using testing::run_program;
using testing::write_file;

// Part of ST's file of an STM32F407 in LQFP-100, with the oddities of the
// collection: names with spaces, brackets and a slash, a duplicate GPIO, a
// remapped pin and the unbonded pads a remap leaves at a position (the
// STM32G0 files type some of them MonoIO).
const std::string st_text = R"xml(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<!-- excerpt -->
<Mcu ClockTree="STM32F4" Family="STM32F4" HasPowerPad="false" Package="LQFP100" RefName="STM32F407V(E-G)Tx" xmlns="http://dummy.com">
    <Core>Arm Cortex-M4</Core>
    <IP InstanceName="USART1" Name="USART" Version="sci2_v1_1"/>
    <Pin Name="VDD" Position="100" Type="Power"/>
    <Pin Name="PE2" Position="1" Type="I/O">
        <Signal Name="TRACECLK"/>
        <Signal Name="GPIO"/>
        <Signal Name="GPIO"/>
    </Pin>
    <Pin Name="VBAT" Position="6" Type="Power"/>
    <Pin Name="PC14-OSC32_IN" Position="8" Type="I/O">
        <Signal Name="RCC_OSC32_IN"/>
        <Signal Name="GPIO"/>
    </Pin>
    <Pin Name="PH0-OSC_IN (PH0)" Position="12" Type="I/O">
        <Signal Name="RCC_OSC_IN"/>
    </Pin>
    <Pin Name="NRST" Position="14" Type="Reset"/>
    <Pin Name="PC2_C" Position="17" Type="I/O">
        <Signal Name="ADC1_IN12"/>
    </Pin>
    <Pin Name="VSSA/VREF-" Position="20" Type="Power"/>
    <Pin Name="OSC_OUT" Position="24" Type="MonoIO">
        <Signal Name="OSC_OUT"/>
    </Pin>
    <Pin Name="VREF+" Position="21" Type="MonoIO">
        <Signal Name="VREF+"/>
    </Pin>
    <Pin Name="PA9 [PA11]" Position="68" Type="I/O" Variant="PINREMAP">
        <Signal Name="TIM1_CH2"/>
        <Signal Name="USART1_TX"/>
        <Signal IOModes="Input,Output" Name="GPIO"/>
    </Pin>
    <Pin Name="PA11 [PA9]" Position="68" Type="I/O">
        <Signal Name="USART1_CTS"/>
        <Signal Name="USART1_TX"/>
        <Signal Name="USART6_RXD2"><Condition Diagram="x"/></Signal>
    </Pin>
    <Pin Name="NC" Position="68" Type="NC" Variant="PINREMAP"/>
    <Pin Name="PA10" Position="69" Type="I/O">
        <Signal Name="I2C1_SDA"/>
    </Pin>
    <Pin Name="NC" Position="69" Type="MonoIO" Variant="PINREMAP_10_12"/>
    <Pin Name="PA15 (JTDI)" Position="77" Type="I/O">
        <Signal Name="SPI3_NSS"/>
        <Signal Name="UART4_RX"/>
        <Signal Name="I2S3_WS"/>
    </Pin>
    <Pin Name="BOOT0" Position="94" Type="Boot"/>
    <Pin Name="VSS (exposed pad)" Position="99" Type="Power"/>
    <Pin Name="PF11BOOT0" Position="95" Type="I/O"/>
    <Pin Name="NC" Position="96" Type="NC"/>
</Mcu>
)xml";

// Part of Microchip's file of the ATmega328P: two packages, a pad with a
// trailing space, timers of three modules sharing signal names, the port
// module's own signals.
const std::string atdf_text = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<avr-tools-device-file xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" schema-version="4.0">
  <variants>
    <variant ordercode="ATmega328P-AU" pinout="TQFP32" package="TQFP32"/>
    <variant ordercode="ATmega328P-PU" pinout="PDIP28" package="PDIP28"/>
  </variants>
  <devices>
    <device name="ATmega328P" architecture="AVR8" family="megaAVR">
      <peripherals>
        <module name="USART">
          <instance name="USART0">
            <signals>
              <signal group="TXD " function="default" pad="PD1"/>
              <signal group="RXD" function="default" pad="PD0"/>
            </signals>
          </instance>
        </module>
        <module name="TC8">
          <instance name="TC0">
            <signals>
              <signal group="OCA" function="default" pad="PD6"/>
              <signal group="T" function="default" pad="PD4"/>
            </signals>
          </instance>
        </module>
        <module name="TC16">
          <instance name="TC1">
            <signals>
              <signal group="T" function="default" pad="PD5"/>
            </signals>
          </instance>
        </module>
        <module name="TC8_ASYNC">
          <instance name="TC2">
            <signals>
              <signal group="OCA" function="default" pad="PB3"/>
            </signals>
          </instance>
        </module>
        <module name="ADC">
          <instance name="ADC">
            <signals>
              <signal group="ADC" index="6" pad="ADC6"/>
              <signal group="ADC" index="0" pad="PC0"/>
            </signals>
          </instance>
        </module>
        <module name="EXINT">
          <instance name="EXINT">
            <signals>
              <signal group="PCINT" index="19" pad="PD3"/>
              <signal group="INT" index="1" pad="PD3"/>
              <signal group="PCINT" index="19" pad="PD3"/>
            </signals>
          </instance>
        </module>
        <module name="PORT">
          <instance name="PORTD">
            <signals>
              <signal group="P" index="3" pad="PD3"/>
            </signals>
          </instance>
        </module>
      </peripherals>
    </device>
  </devices>
  <pinouts>
    <pinout name="TQFP32" caption="TQFP32">
      <pin position="1" pad="PD3"/>
      <pin position="3" pad="GND"/>
      <pin position="4" pad="VCC "/>
      <pin position="7" pad="XTAL1"/>
      <pin position="10" pad="PD6"/>
      <pin position="2" pad="PD4"/>
      <pin position="9" pad="PD5"/>
      <pin position="15" pad="PB3"/>
      <pin position="18" pad="AVCC"/>
      <pin position="20" pad="AREF"/>
      <pin position="22" pad="ADC6"/>
      <pin position="23" pad="PC0"/>
      <pin position="29" pad="RESET"/>
      <pin position="30" pad="PD0"/>
      <pin position="31" pad="PD1"/>
    </pinout>
    <pinout name="PDIP28" caption="PDIP28">
      <pin position="1" pad="PC6"/>
      <pin position="2" pad="PD0"/>
    </pinout>
  </pinouts>
</avr-tools-device-file>
)xml";

// Each pin as "number name type", its alternates after it as " name:type".
std::vector<std::string> described(const pin_list& list) {
    std::vector<std::string> pins;
    // The alternates are kept apart from the pins and gathered by pin once for the whole list;
    // of(i) then gives those of the pin at index i, so the loop has to go by index.
    const pin_alternates all = list.alternates_by_pin();
    for (std::size_t i = 0; i < list.pins.size(); ++i) {
        const pin_request& pin = list.pins[i];
        // The number and the name are views, which + does not join to a string, hence the copies.
        // The type is a single letter and is appended as one.
        std::string text = std::string(pin.number) + " " + std::string(pin.name) + " " + pin.type;
        // Assignment operators group from the right, so the brackets are needed to append to text
        // from left to right. PE2's signal TRACECLK adds " TRACECLK:B".
        for (const pin_alternate& alternate : all.of(i))
            (((text += ' ') += alternate.name) += ':') += alternate.type;
        pins.push_back(text);
    }
    return pins;
}

// Reads a vendor's file by calling the reader directly, without running the program, so that a
// test sees the pins before a library is made of them. Tests that need the exit status or the
// written files use run_program in the same scratch folder.
class vendor_file : public testing::scratch_folder {
protected:
    // The pins of `text` read as the file part.xml, or its failure.
    std::vector<std::string> pins(const std::string& text,
                                  std::optional<std::string_view> package = std::nullopt) {
        write_file("part.xml", text);
        pin_list list;
        // The outcome is kept aside, and the list is described whether or not the read failed. A
        // test therefore checks both: the pins that came out and that failed is empty.
        failed = read_pin_file(stdin, "part.xml", false, package, list);
        // The description copies all it needs into strings, so nothing returned refers to the
        // local list.
        return described(list);
    }
    // Set again by each call of pins(), so it speaks for the latest read only.
    std::optional<failure> failed;
};

// Covers the rules for ST's names, types, signals and shared positions in one file. A name is cut
// at a dash, space, slash or BOOT0 that follows its first part, so PC14-OSC32_IN gives PC14 and
// PF11BOOT0 gives PF11, while PC2_C and VREF+ stay whole. GPIO signals are left out, and so is a
// signal that only repeats its pin's name, as on OSC_OUT.
TEST_F(vendor_file, st_pins_are_named_and_typed_as_kicad_draws_them) {
    // Numbers are sorted by value, so VDD at 100 comes last although it is first in the file.
    // Position 68 has three entries: PA9 and PA11 are joined as PA9/PA11, the NC beside them is
    // dropped, and their signals are merged by name with USART1_TX kept once. NC at 69 gives way
    // to PA10 in the same manner, but NC at 96 stands alone and stays. Signals get types of their
    // own: USART1_TX is an output, USART6_RXD2 and UART4_RX are inputs, and PH0 itself becomes an
    // input along with its RCC_OSC_IN.
    EXPECT_EQ(pins(st_text),
              (std::vector<std::string>{
                  "1 PE2 B TRACECLK:B",
                  "6 VBAT W",
                  "8 PC14 B RCC_OSC32_IN:B",
                  "12 PH0 I RCC_OSC_IN:I",
                  "14 NRST I",
                  "17 PC2_C B ADC1_IN12:B",
                  "20 VSSA W",
                  "21 VREF+ B",
                  "24 OSC_OUT I",
                  "68 PA9/PA11 B TIM1_CH2:B USART1_CTS:B USART1_TX:O USART6_RXD2:I",
                  "69 PA10 B I2C1_SDA:B",
                  "77 PA15 B I2S3_WS:B SPI3_NSS:B UART4_RX:I",
                  "94 BOOT0 I",
                  "95 PF11 B",
                  "96 NC N",
                  "99 VSS W",
                  "100 VDD W",
              }));
    EXPECT_FALSE(failed);
}

TEST_F(vendor_file, st_balls_stand_in_file_order) {
    // B2 stays ahead of A1. Only the plain numbers of the other ST test are put in order.
    EXPECT_EQ(pins(R"(<Mcu xmlns="http://dummy.com">
<Pin Name="PA0" Position="B2" Type="I/O"/><Pin Name="VDD" Position="A1" Type="Power"/>
</Mcu>)"),
              (std::vector<std::string>{"B2 PA0 B", "A1 VDD W"}));
    EXPECT_FALSE(failed);
}

// Signals are tied to pins through the pad's name. A timer's signal gets its instance in front,
// because T occurs on PD4 for TC0 and on PD5 for TC1 and the two would otherwise look the same.
// Other signals are the group with its index, if there is one: INT with index 1 gives INT1, and
// RXD stays RXD without USART0.
TEST_F(vendor_file, atdf_pads_are_typed_and_given_their_peripherals_signals) {
    // The pins are sorted by position, so 2 comes before 10 although the file has them the other
    // way round. The spaces after "VCC " and "TXD " are gone. PD3 lists PCINT19 twice in the file
    // and once here, after INT1 by name, and the port module's own P3 is missing. ADC6 has no
    // alternate, as its one signal would repeat the pad's name, whereas PC0 gets ADC0.
    EXPECT_EQ(pins(atdf_text, "TQFP32"),
              (std::vector<std::string>{
                  "1 PD3 B INT1:B PCINT19:B",
                  "2 PD4 B TC0_T:B",
                  "3 GND W",
                  "4 VCC W",
                  "7 XTAL1 I",
                  "9 PD5 B TC1_T:B",
                  "10 PD6 B TC0_OCA:B",
                  "15 PB3 B TC2_OCA:B",
                  "18 AVCC W",
                  "20 AREF P",
                  "22 ADC6 I",
                  "23 PC0 B ADC0:B",
                  "29 RESET I",
                  "30 PD0 B RXD:B",
                  "31 PD1 B TXD:B",
              }));
    EXPECT_FALSE(failed);
}

TEST_F(vendor_file, atdf_package_is_a_pinout_or_an_order_code) {
    // PD0 has its RXD here too: the signals belong to the device and not to one pinout, so each
    // package that bonds the pad gets them.
    const std::vector<std::string> pdip{"1 PC6 B", "2 PD0 B RXD:B"};
    EXPECT_EQ(pins(atdf_text, "PDIP28"), pdip);
    // The order code is looked up among the variants, whose pinout attribute leads to PDIP28. The
    // next call shows that the case of its letters does not matter.
    EXPECT_EQ(pins(atdf_text, "ATmega328P-PU"), pdip);
    EXPECT_EQ(pins(atdf_text, "atmega328p-pu"), pdip);
    // Speaks for the third read; the first two are held by their pins alone.
    EXPECT_FALSE(failed);
}

// Calls the naming rule by itself, for pads that the sample device lacks. The letters are KiCad's
// legacy codes, where case counts: W is a power input and w, given to BIAS1, a power output. A
// number can decide the type, as ADC7 is an input while ADC without one falls to B, the type that
// pads such as D+ and UPDI get as well.
TEST(atdf_pad_type, follows_kicads_avr_symbols) {
    const std::pair<std::string_view, char> pads[] = {
        {"PB0", 'B'},   {"PR1", 'B'},   {"GND", 'W'},   {"GND1", 'W'},  {"AGND", 'W'},
        {"VCC", 'W'},   {"VDD0", 'W'},  {"UVCC", 'W'},  {"AREF", 'P'},  {"RESET", 'I'},
        {"ADC7", 'I'},  {"XTAL1", 'I'}, {"XTAL2", 'O'}, {"UCAP", 'P'},  {"SEG12", 'O'},
        {"COM0", 'O'},  {"BIAS1", 'w'}, {"NC", 'N'},    {"UPDI", 'B'},  {"PDI_DATA", 'B'},
        {"VBUS", 'I'},  {"D+", 'B'},    {"ADC", 'B'},   {"P", 'B'}};
    // The pad is added to the message because one test goes through the whole list, and the two
    // letters alone would not tell which entry failed.
    for (const auto& [pad, type] : pads) EXPECT_EQ(atdf_pad_type(pad), type) << pad;
}

// The options follow --pins part.xml on the command line. The message is given without the line
// ends around it, which the test adds itself.
struct refusal_case {
    std::string label;
    std::string file;
    std::vector<std::string> options;
    std::string message;  // the line on standard output
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.label; }

class refusing_a_vendor_file : public testing::scratch_folder,
                               public ::testing::WithParamInterface<refusal_case> {};

// Runs the whole program, as the exit status, the stream that carries the message and the absence
// of a library are part of what is promised.
TEST_P(refusing_a_vendor_file, says_why_and_writes_nothing) {
    const refusal_case& c = GetParam();
    write_file("part.xml", c.file);
    std::vector<std::string> args{"--pins", "part.xml"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const testing::run_result result = run_program(args);
    EXPECT_EQ(result.status, 1);
    // Without --quiet an empty line comes first, and the message follows it on standard output,
    // not on standard error.
    EXPECT_EQ(result.out, "\n" + c.message + "\n");
    EXPECT_EQ(result.err, "");
    // The input is the only file left, so the refusal came before output.lib was begun.
    EXPECT_EQ(testing::entries("."), std::vector<std::string>{"part.xml"});
}

// Shared by the case that names no package and the one that names an unknown package. Both
// messages list the pinouts in the order of the file, TQFP32 before PDIP28, and not by name.
const std::string two_pinouts = R"(<avr-tools-device-file><pinouts>
<pinout name="TQFP32"><pin position="1" pad="PD3"/></pinout>
<pinout name="PDIP28"><pin position="1" pad="PC6"/></pinout>
</pinouts></avr-tools-device-file>)";

INSTANTIATE_TEST_SUITE_P(
    files, refusing_a_vendor_file,
    ::testing::Values(
        refusal_case{"doctype",
                     "<?xml version=\"1.0\"?>\n<!DOCTYPE Mcu [\n<!ENTITY e \"x\">\n]>\n<Mcu/>\n",
                     {},
                     "part.xml line 2: not a plain XML file"},
        refusal_case{"entity_expansion",
                     "<!DOCTYPE Mcu [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n"
                     "<Mcu><Pin Name=\"&b;\" Position=\"1\" Type=\"I/O\"/></Mcu>",
                     {},
                     "part.xml line 1: not a plain XML file"},
        refusal_case{"external_entity",
                     "<!DOCTYPE Mcu SYSTEM \"/etc/passwd\">\n<Mcu/>",
                     {},
                     "part.xml line 1: not a plain XML file"},
        refusal_case{"mismatched_tag", "<Mcu>\n<Pin Name=\"PA0\" Position=\"1\" Type=\"I/O\">\n</Mcu>\n", {},
                     "part.xml line 3: not XML: mismatched tag"},
        refusal_case{"cut_short", "<Mcu>\n<Pin Name=\"PA0\" Position=\"1\" Type=\"I/O\"/>\n", {},
                     "part.xml line 3: not XML: no element found"},
        refusal_case{"undefined_entity", "<Mcu>\n<Pin Name=\"&x;\"/></Mcu>", {},
                     "part.xml line 2: not XML: undefined entity"},
        refusal_case{"pin_without_position",
                     "<Mcu>\n  <Pin Name=\"PA0\" Type=\"I/O\"/>\n</Mcu>", {},
                     "part.xml line 2: a Pin without a Position"},
        // Lines end at LF, CR LF or a lone CR, as XML counts them.
        refusal_case{"crlf_lines",
                     "<Mcu>\r\n<Core/>\r\n  <Pin Name=\"PA0\" Type=\"I/O\"/>\r\n</Mcu>", {},
                     "part.xml line 3: a Pin without a Position"},
        refusal_case{"cr_lines", "<Mcu>\r\r<Pin Name=\"PA0\" Type=\"I/O\"/>\r</Mcu>", {},
                     "part.xml line 3: a Pin without a Position"},
        refusal_case{"pin_without_name", "<Mcu>\n<Pin Position=\"1\" Type=\"I/O\"/></Mcu>", {},
                     "part.xml line 2: a Pin without a Name"},
        refusal_case{"pin_without_type", "<Mcu>\n<Pin Name=\"PA0\" Position=\"1\"/></Mcu>", {},
                     "part.xml line 2: a Pin without a Type"},
        refusal_case{"unknown_type",
                     "<Mcu>\n<Pin Name=\"PA0\" Position=\"1\" Type=\"Analog\"/></Mcu>", {},
                     "part.xml line 2: unknown pin type \"Analog\""},
        refusal_case{"position_with_a_space",
                     "<Mcu>\n<Pin Name=\"PA0\" Position=\"A 1\" Type=\"I/O\"/></Mcu>", {},
                     "part.xml line 2: not a pin number: \"A 1\""},
        refusal_case{"no_pins", "<Mcu><Core>Arm Cortex-M0</Core></Mcu>", {},
                     "no pins declared... use --help to get options"},
        refusal_case{"another_root", "<?xml version=\"1.0\"?>\n<svg/>", {},
                     "part.xml line 2: neither an STMicroelectronics MCU pin file nor a "
                     "Microchip device file"},
        refusal_case{"package_of_an_st_file",
                     "<Mcu><Pin Name=\"PA0\" Position=\"1\" Type=\"I/O\"/></Mcu>",
                     {"--package", "LQFP100"},
                     "--package needs a Microchip device file"},
        refusal_case{"package_of_a_table", "1,A\n2,B\n", {"--package", "TQFP32"},
                     "--package needs a Microchip device file"},
        refusal_case{"several_pinouts", two_pinouts, {},
                     "part.xml: choose a package with --package: TQFP32, PDIP28"},
        refusal_case{"unknown_package", two_pinouts, {"--package", "QFN32"},
                     "part.xml: no package QFN32; it has TQFP32, PDIP28"},
        refusal_case{"no_pinout",
                     "<avr-tools-device-file><variants/></avr-tools-device-file>", {},
                     "part.xml: no pinout in this device file"},
        refusal_case{"position_twice",
                     "<avr-tools-device-file><pinouts><pinout name=\"SOIC8\">\n"
                     "<pin position=\"1\" pad=\"PB5\"/>\n<pin position=\"1\" pad=\"PB3\"/>\n"
                     "</pinout></pinouts></avr-tools-device-file>",
                     {},
                     "part.xml line 3: pin number 1 given twice (first on line 2)"},
        refusal_case{"pad_with_a_space",
                     "<avr-tools-device-file><pinouts><pinout name=\"SOIC8\">\n"
                     "<pin position=\"1\" pad=\"P B5\"/></pinout></pinouts>"
                     "</avr-tools-device-file>",
                     {},
                     "part.xml line 2: Pin name cannot contain white space: \"P B5\""}),
    [](const ::testing::TestParamInfo<refusal_case>& info) { return info.param.label; });

// Pin arguments have no package to choose.
TEST_F(vendor_file, package_is_refused_without_a_file) {
    // A, B and C are pin arguments and there is no --pins at all. The refusal is the same as for a
    // file that is not a device file, and o2.kicad_sym is not created.
    const testing::run_result result =
        run_program({"--package", "TQFP32", "--library", "o2.kicad_sym", "A", "B", "C"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "\n--package needs a Microchip device file\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(testing::entries("."), std::vector<std::string>{});
}

TEST_F(vendor_file, is_known_by_its_content_not_its_name) {
    // The names are swapped on purpose: the XML goes under .csv and the table under .xml. Both
    // runs succeed only if the reader looks at the content.
    write_file("pins.csv", st_text);
    write_file("part.xml", "1,A\n2,B\n");
    // The vendors' files give alternates, which need a .kicad_sym.
    for (const char* file : {"pins.csv", "part.xml"}) {
        const testing::run_result result =
            run_program({"--quiet", "--library", "out.kicad_sym", "--pins", file});
        EXPECT_EQ(result.status, 0) << file << ": " << result.out;
    }
    // The three bytes are the UTF-8 byte order mark, which has to be passed over before the root
    // element can be recognised. This write also replaces the table that part.xml held.
    write_file("part.xml", "\xEF\xBB\xBF" + atdf_text);
    const testing::run_result result = run_program({"--quiet", "--library", "out.kicad_sym",
                                                    "--pins", "part.xml", "--package",
                                                    "ATmega328P-AU"});
    EXPECT_EQ(result.status, 0) << result.out;
    // PD1 is bonded in the TQFP32 pinout and absent from PDIP28, so finding it shows that the
    // order code ATmega328P-AU led to the right package.
    EXPECT_NE(read_file("out.kicad_sym").find("(name \"PD1\""), std::string::npos);
    // The same file and package without --library, which makes output.lib, a legacy library, the
    // target. The run that succeeded above shows that the file itself is not the reason for the
    // refusal.
    const testing::run_result legacy =
        run_program({"--quiet", "--pins", "part.xml", "--package", "ATmega328P-AU"});
    EXPECT_EQ(legacy.status, 1);
    EXPECT_EQ(legacy.out, "part.xml: alternates need a .kicad_sym library\n");
}

TEST_F(vendor_file, alternates_are_written_to_a_kicad_library_and_refused_by_a_legacy_one) {
    write_file("part.xml", st_text);
    testing::run_result result = run_program({"--quiet", "--pins", "part.xml"});
    EXPECT_EQ(result.status, 1);
    // With --quiet the message has no empty line before it, unlike those of the refusal cases
    // above.
    EXPECT_EQ(result.out, "part.xml: alternates need a .kicad_sym library\n");
    EXPECT_EQ(testing::entries("."), std::vector<std::string>{"part.xml"});

    result = run_program({"--quiet", "--library", "st.kicad_sym", "--pins", "part.xml"});
    ASSERT_EQ(result.status, 0) << result.out;
    const std::string library = read_file("st.kicad_sym");
    // In KiCad's order, by name.
    const std::size_t pin = library.find("(name \"PA9/PA11\"");
    ASSERT_NE(pin, std::string::npos);
    const std::string alternates[] = {
        "(alternate \"TIM1_CH2\" bidirectional line)", "(alternate \"USART1_CTS\" bidirectional line)",
        "(alternate \"USART1_TX\" output line)", "(alternate \"USART6_RXD2\" input line)"};
    // Each search starts where the one before it hit, so the alternates must stand in the order of
    // the array. When one is missing, at becomes npos and the searches after it fail too; the
    // first failure reported is the one to look at.
    std::size_t at = pin;
    for (const std::string& alternate : alternates) {
        at = library.find(alternate, at);
        EXPECT_NE(at, std::string::npos) << alternate;
    }
}

// Holds --print_table to the vendors' files: a library made from the XML and one made from its
// printed table must be the same text, with names, types, alternates and the order of the pins all
// carried by the table.
TEST_F(vendor_file, printed_as_a_table_reads_back_to_the_same_library) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> files = {
        {st_text, {}}, {atdf_text, {"--package", "TQFP32"}}};
    for (const auto& [text, package] : files) {
        write_file("part.xml", text);
        std::vector<std::string> args{"--type", "BLOCK", "--pins", "part.xml"};
        args.insert(args.end(), package.begin(), package.end());
        // Copied before --quiet and --library are added to args, so the printing run gets the file
        // and package options alone.
        std::vector<std::string> print = args;
        print.push_back("--print_table");
        const testing::run_result table = run_program(print);
        // Asserted and not just expected, here and for the two runs below, because each step needs
        // the file that the one before it made.
        ASSERT_EQ(table.status, 0) << table.out;
        write_file("part.csv", table.out);
        args.insert(args.end(), {"--quiet", "--library", "vendor.kicad_sym"});
        ASSERT_EQ(run_program(args).status, 0);
        // The package is not passed again: the table holds the pins of one package already, and
        // --package is refused for a table. --type BLOCK has to be repeated, since the table does
        // not record it.
        ASSERT_EQ(run_program({"--type", "BLOCK", "--pins", "part.csv", "--quiet", "--library",
                               "table.kicad_sym"})
                      .status,
                  0);
        // The two libraries have different file names, so the comparison also requires that the
        // name of the file leaves no mark in its text.
        EXPECT_EQ(read_file("vendor.kicad_sym"), read_file("table.kicad_sym"));
        // Both are removed so that the second vendor's runs start without the first one's
        // libraries.
        std::filesystem::remove("vendor.kicad_sym");
        std::filesystem::remove("table.kicad_sym");
    }
}

}  // namespace
}  // namespace pinwright
