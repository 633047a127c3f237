// Real parts, their pin tables written from their datasheets, drawn by the
// BLOCK layout with every field given: they break no KiCad Library
// Convention, and their supplies, grounds, inputs and outputs stand on the
// edges where KiCad's own library symbols for them put them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "pins/pin_table.h"
#include "support.h"
#include "symbol/klc_rules.h"
#include "symbol/pin_types.h"
#include "symbol/symbol.h"

namespace pinwright {
namespace {

using testing::edge_of;
using testing::read_file;

// Library names are appended directly, so the closing slash is needed. Where this directory does
// not exist, the comparison with KiCad is skipped.
const std::string kicad_symbols = "/usr/share/kicad/symbols/";

// The table name is used twice, as the CSV file's name without its extension and as the name of
// the test, so it has to be unique and made of letters, digits and underscores.
struct real_part {
    std::string_view table;  // in tests/data/parts
    std::string_view name;
    symbol_texts texts;
    std::string_view kicad_library;
    std::string_view kicad_symbol;  // the same part (or its pin-compatible successor)
};

void PrintTo(const real_part& p, std::ostream* os) { *os << p.name; }

// The texts are, in order, the reference, footprint, datasheet, description, keywords and
// footprint filters. The KiCad symbol may be another part's, so the test compares only pins whose
// number and type agree in both.
const real_part parts[] = {
    {"ne555", "NE555P",
     {"U", "Package_DIP:DIP-8_W7.62mm", "http://www.ti.com/lit/ds/symlink/ne555.pdf",
      "Precision Timers, 555 compatible, PDIP-8", "single timer 555", "DIP*W7.62mm*"},
     "Timer", "NE555P"},
    {"74hc595", "74HC595",
     {"U", "Package_DIP:DIP-16_W7.62mm", "http://www.ti.com/lit/ds/symlink/sn74hc595.pdf",
      "8-bit serial in, parallel out shift register with output latches, 3-state outputs",
      "HCMOS SR 3State", "DIP*W7.62mm* SOIC*3.9x9.9mm*P1.27mm*"},
     "74xx", "74HC595"},
    {"lm1117", "LM1117-3.3",
     {"U", "Package_TO_SOT_SMD:SOT-223-3_TabPin2", "http://www.ti.com/lit/ds/symlink/lm1117.pdf",
      "800mA Low-Dropout Linear Regulator, 3.3V fixed output, SOT-223",
      "linear regulator ldo fixed positive", "SOT?223*TabPin2*"},
     "Regulator_Linear", "LM1117-3.3"},
    {"atmega328p", "ATmega328P-A",
     {"U", "Package_QFP:TQFP-32_7x7mm_P0.8mm",
      "http://ww1.microchip.com/downloads/en/DeviceDoc/ATmega328_P%20AVR%20MCU%20with%20picoPower%20Technology%20Data%20Sheet%2040001984A.pdf",
      "20MHz, 32kB Flash, 2kB SRAM, 1kB EEPROM, TQFP-32", "AVR 8bit Microcontroller MegaAVR",
      "TQFP*7x7mm*P0.8mm*"},
     "MCU_Microchip_ATmega", "ATmega328P-A"},
    {"stm32f103c8", "STM32F103C8Tx",
     {"U", "Package_QFP:LQFP-48_7x7mm_P0.5mm",
      "http://www.st.com/st-web-ui/static/active/en/resource/technical/document/datasheet/CD00161566.pdf",
      "ARM Cortex-M3 MCU, 64KB flash, 20KB RAM, 72MHz, 2-3.6V, 37 GPIO, LQFP-48",
      "ARM Cortex-M3 STM32F1 STM32F103", "LQFP*7x7mm*P0.5mm*"},
     "MCU_ST_STM32F1", "STM32F103C8Tx"},
    {"ft232rl", "FT232RL",
     {"U", "Package_SO:SSOP-28_5.3x10.2mm_P0.65mm",
      "https://www.ftdichip.com/Support/Documents/DataSheets/ICs/DS_FT232R.pdf",
      "USB to Serial Interface, SSOP-28", "FTDI USB Serial", "SSOP*5.3x10.2mm*P0.65mm*"},
     "Interface_USB", "FT232RL"},
    {"cp2102", "CP2102-GM",
     {"U", "Package_DFN_QFN:QFN-28-1EP_5x5mm_P0.5mm_EP3.35x3.35mm",
      "https://www.silabs.com/documents/public/data-sheets/CP2102-9.pdf",
      "Single-Chip USB to UART Bridge, QFN-28", "USB UART bridge", "QFN*1EP*5x5mm*P0.5mm*"},
     "Interface_USB", "CP2102N-Axx-xQFN28"},
    {"ap2112k", "AP2112K-3.3",
     {"U", "Package_TO_SOT_SMD:SOT-23-5", "https://www.diodes.com/assets/Datasheets/AP2112.pdf",
      "600mA low dropout linear regulator, with enable pin, 3.3V fixed output, SOT-23-5",
      "linear regulator ldo fixed positive", "SOT?23?5*"},
     "Regulator_Linear", "AP2112K-3.3"},
};

// One pin of a KiCad library symbol: its type word and the edge it stands on.
struct kicad_pin {
    std::string type;
    // Uses the letters edge_of returns, so the two can be compared directly.
    char edge;
};

// The text of a top-level symbol of a KiCad 6 library, following "extends"
// to the symbol that holds the drawing.
std::string symbol_text(const std::string& library, std::string_view name) {
    // The line break and the two spaces limit the match to top-level symbols, as the units nested
    // in them are indented further. The closing quote keeps a name from matching a longer one that
    // begins with it. An unknown name gives an empty text, hence no pins, which the test reports.
    const std::string start = "\n  (symbol \"" + std::string(name) + '"';
    const std::size_t at = library.find(start);
    if (at == std::string::npos) return {};
    // For the last symbol in the library this is npos; the count below is then still larger than
    // what is left, and substr stops at the end of the text.
    const std::size_t end = library.find("\n  (symbol \"", at + 1);
    const std::string text = library.substr(at, end - at);
    const std::string extends = "(extends \"";
    // The text begins with a line break, so the search starts at 1 to find the end of the header
    // line. Only an "extends" on that line counts, not the same words further down.
    const std::size_t line_end = text.find('\n', 1);
    const std::size_t base = text.find(extends);
    if (base != std::string::npos && base < line_end) {
        const std::size_t b = base + extends.size();
        // A derived symbol holds no pins of its own, so the search goes on with its base until it
        // reaches a symbol that extends nothing.
        return symbol_text(library, text.substr(b, text.find('"', b) - b));
    }
    return text;
}

// Maps pin numbers to type and edge by scanning the text instead of parsing it. The space in "(pin
// " keeps settings such as "(pin_names" from matching, and a number that occurs again replaces the
// earlier entry.
std::map<std::string, kicad_pin> kicad_pins(const std::string& text) {
    std::map<std::string, kicad_pin> pins;
    for (std::size_t at = text.find("(pin "); at != std::string::npos;
         at = text.find("(pin ", at + 1)) {
        const std::size_t type_end = text.find(' ', at + 5);
        const std::string type = text.substr(at + 5, type_end - at - 5);
        // The position reads "(at x y angle)", so the angle is what follows the last space before
        // the first closing parenthesis: "(at -12.7 5.08 0" gives "0".
        const std::size_t at_end = text.find(')', text.find("(at ", at));
        const std::string position = text.substr(text.find("(at ", at), at_end - text.find("(at ", at));
        const std::string angle = position.substr(position.rfind(' ') + 1);
        // The angle points from the connection point to the body, so a pin at 0 runs right and
        // stands on the left edge, and one at 90 runs up from the bottom. What remains, 270, is
        // the top.
        const char edge = angle == "0" ? 'L' : angle == "180" ? 'R' : angle == "90" ? 'B' : 'T';
        // The 9 is the length of the searched text with its opening quote, so this is where the
        // number itself begins.
        const std::size_t number = text.find("(number \"", at) + 9;
        pins[text.substr(number, text.find('"', number) - number)] = {type, edge};
    }
    return pins;
}

class real_parts : public ::testing::TestWithParam<real_part> {};

TEST_P(real_parts, break_no_kicad_library_convention_and_stand_where_kicad_puts_them) {
    const real_part& part = GetParam();
    pin_list table;
    // The text has to be in the list before parsing, because parse_pin_table gets only the table's
    // name and this list. It returns a failure or nothing, hence the ASSERT_FALSE.
    table.table = read_file(PINWRIGHT_SOURCE_DIR "/tests/data/parts/" + std::string(part.table) + ".csv");
    ASSERT_FALSE(parse_pin_table(part.table, true, table));
    symbol_request request{part.name, symbol_layout::BLOCK, table.pins};
    request.lines = table.lines;
    request.texts = part.texts;
    symbol sym;
    ASSERT_FALSE(build_symbol(request, sym));
    EXPECT_EQ(testing::klc_breaches(sym), "");
    // S6.2: the fields a board and a parts list need are all there.
    EXPECT_FALSE(sym.footprint.text.empty() || sym.datasheet.text.empty() ||
                 sym.description.empty() || sym.keywords.empty() || sym.footprint_filters.empty());
    EXPECT_EQ(sym.reference.text, "U");

    // The convention and field checks come before this point, so they run on a machine without
    // KiCad too; the skip leaves the test here.
    if (!std::filesystem::exists(kicad_symbols))
        GTEST_SKIP() << "KiCad's symbol libraries are not installed";
    const std::string library =
        read_file(kicad_symbols + std::string(part.kicad_library) + ".kicad_sym");
    const std::map<std::string, kicad_pin> theirs = kicad_pins(symbol_text(library, part.kicad_symbol));
    ASSERT_FALSE(theirs.empty()) << part.kicad_symbol;

    // Where KiCad's librarians follow the convention for a pin of the same
    // type, the pin stands on the same edge here. A ground's name takes its
    // pin to the bottom edge whatever its type and whatever KiCad does.
    int compared = 0;
    // One index serves sym.pins, sym.requested and table.pins, which relies on the symbol keeping
    // the order of the table.
    for (std::size_t i = 0; i < sym.pins.size(); ++i) {
        const auto found = theirs.find(std::string(sym.requested[i].number));
        if (found == theirs.end()) continue;
        const kicad_pin& kicad = found->second;
        const std::string ours_type(type_word(table.pins[i].type));
        // The type helps decide the edge, so a pin that KiCad types differently says nothing about
        // the placement here.
        if (kicad.type != ours_type) continue;
        const char ours = edge_of(sym.pins[i]);
        // The types that send a signal or supply out, which belong on the right. Bidirectional and
        // passive pins are not among them and so are not compared.
        const bool drives = ours_type == "output" || ours_type == "tri_state" ||
                            ours_type == "open_collector" || ours_type == "open_emitter" ||
                            ours_type == "power_out";
        // Inputs and outputs stand at the left and right, so one found at the bottom was taken
        // there by a ground's name.
        const bool by_name = ours == 'B';
        // A supply pin is compared only where KiCad has it at the top or bottom. One that KiCad
        // draws on the left, as an input of a regulator may be, falls through to the continue.
        if (ours_type == "power_in" && (kicad.edge == 'T' || kicad.edge == 'B')) {
            EXPECT_EQ(ours, kicad.edge) << "supply pin " << sym.requested[i].number;
        } else if ((ours_type == "input" && kicad.edge == 'L') || (drives && kicad.edge == 'R')) {
            if (!by_name) {
                EXPECT_EQ(ours, kicad.edge) << "pin " << sym.requested[i].number;
            }
        } else {
            continue;
        }
        ++compared;
    }
    // Without a minimum the test would pass even if no number or type matched and the loop had
    // compared nothing.
    EXPECT_GE(compared, 2) << "too few pins to compare with " << part.kicad_symbol;
}

INSTANTIATE_TEST_SUITE_P(parts, real_parts, ::testing::ValuesIn(parts), [](const auto& info) {
    return std::string(info.param.table);
});

}  // namespace
}  // namespace pinwright
