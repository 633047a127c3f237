// Runs the whole program in-process on an argument vector made from the
// input (arguments separated by NUL bytes, the invocation name fixed), in a
// private folder that holds a library made earlier, one good and one
// broken library of each format, KiCad libraries with comment lines and
// with lone-CR line ends, a pin table and two vendors' pin files, and
// aborts when a run breaks
// what must always hold:
//   - the status is 0 or 1;
//   - status 0 leaves exactly one new or changed file, the one "Saving
//     library to: " named: a new library is well formed with as many pin
//     lines as "Pins: " counted; a library added to still reads as one and
//     holds the symbol exactly once, with that many pins, and what it held
//     before;
//   - a library written holds only UTF-8 text, without NUL bytes, however
//     the names and the table were encoded;
//   - a KiCad symbol is in the dialect of the library's version (or
//     of --kicad_version for a new one), indented as the library's symbols;
//   - status 1 leaves the folder exactly as it was;
//   - --print_table leaves the folder as it was, and the table it prints,
//     given in place of the run's own, makes the run without --print_table
//     end as that run ends, with the same files.
// The arguments end at one that is "=TABLE="; what follows it is the pin
// table (or a vendor's pin file), both the file pins.csv and standard input.
// Built with -fsanitize=fuzzer it is a libFuzzer target; the test suite also
// replays the saved inputs through it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/driver.h"
#include "fuzz/fuzz_check.h"
#include "cli/options.h"
#include "library/eeschema.h"
#include "library/kicad_sym.h"
#include "symbol/pin_types.h"

namespace {

namespace fs = std::filesystem;

// The folder every run starts in, but for the pin table.
const std::map<std::string, std::string> libraries = {
    {"output.lib", "an older library\n"},
    {"good.lib",
     "EESchema-LIBRARY Version 2.4\n#encoding utf-8\n#\n# first\n#\n"
     "DEF first U 0 40 Y Y 1 F N\nF0 \"U\" 0 0 50 H V C CNN\nALIAS alias_of_first\nDRAW\n"
     "X A 1 0 0 100 R 50 50 1 1 I\nENDDRAW\nENDDEF\n#\n#End Library\n"},
    {"good.kicad_sym",
     "(kicad_symbol_lib (version 20211014) (generator kicad_symbol_editor)\n"
     "  (symbol \"first\" (in_bom yes) (on_board yes)\n"
     "    (property \"Value\" \"a \\\"quoted\\\" (text)\" (id 1) (at 0 0 0))\n"
     "  )\n)\n"},
    // KiCad skips a line whose first non-blank byte is '#', whatever it
    // holds: here a commented-out namesake of "first" and a note with a
    // lone quote and parenthesis.
    {"notes.kicad_sym",
     "# made by hand (\n(kicad_symbol_lib (version 20211014) (generator kicad_symbol_editor)\n"
     "#  (symbol \"first\" (pin_names (offset 1.016)) (in_bom yes) (on_board yes)\n"
     "#  )\n"
     "  (symbol \"first\" (in_bom yes) (on_board yes)\n"
     "    # 5\" LCD :)\n"
     "    (property \"Reference\" \"#U\" (id 0) (at 0 0 0))\n"
     "  )\n)\n"},
    // Lines that end in a lone CR: one line to KiCad.
    {"cr.kicad_sym",
     "(kicad_symbol_lib (version 20211014) (generator kicad_symbol_editor)\r"
     "  (symbol \"first\" (in_bom yes) (on_board yes))\r)\r"},
    {"good7.kicad_sym",
     "(kicad_symbol_lib (version 20220914) (generator kicad_symbol_editor)\n"
     "  (symbol \"first\" (in_bom yes) (on_board yes)\n"
     "    (property \"Value\" \"first\" (at 0 0 0))\n"
     "  )\n)\n"},
    {"good8.kicad_sym",
     "(kicad_symbol_lib\n\t(version 20231120)\n\t(generator \"kicad_symbol_editor\")\n"
     "\t(generator_version \"8.0\")\n\t(symbol \"first\"\n\t\t(exclude_from_sim no)\n\t)\n"
     "\t(symbol \"second\" (extends \"first\"))\n\t(symbol \"x\")\n)\n"},
    {"good9.kicad_sym",
     "(kicad_symbol_lib\n  (version 20250318)\n  (symbol \"first\")\n  (symbol \"x\")\n"
     "  (symbol \"second\" (extends \"first\"))\n)\n"},
    {"good10.kicad_sym",
     "(kicad_symbol_lib\r\n\t(version 20251024)\r\n\t(symbol \"x\")\r\n\t(symbol \"first\")\r\n)\r\n"},
    {"newer.kicad_sym", "(kicad_symbol_lib (version 20260101))\n"},
    // Vendors' pin files, read by their content: ST's, with a remapped pin
    // and its unbonded pad at one position, and Microchip's of two packages.
    {"mcu.xml",
     "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
     "<Mcu Family=\"STM32F0\" RefName=\"STM32F030F4Px\" xmlns=\"http://dummy.com\">\n"
     "  <Pin Name=\"PF0-OSC_IN (PF0)\" Position=\"2\" Type=\"I/O\">"
     "<Signal Name=\"RCC_OSC_IN\"/><Signal Name=\"GPIO\"/></Pin>\n"
     "  <Pin Name=\"NRST\" Position=\"4\" Type=\"Reset\"/>\n"
     "  <Pin Name=\"VSS/VSSA\" Position=\"15\" Type=\"Power\"/>\n"
     "  <Pin Name=\"PA9 [PA11]\" Position=\"17\" Type=\"I/O\" Variant=\"PINREMAP\">"
     "<Signal Name=\"USART1_TX\"/><Signal Name=\"GPIO\"/><Signal Name=\"GPIO\"/></Pin>\n"
     "  <Pin Name=\"PA11 [PA9]\" Position=\"17\" Type=\"I/O\"><Signal Name=\"USART1_CTS\"/></Pin>\n"
     "  <Pin Name=\"NC\" Position=\"17\" Type=\"NC\" Variant=\"PINREMAP\"/>\n"
     "</Mcu>\n"},
    {"device.atdf",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<avr-tools-device-file>\n"
     "<variants><variant ordercode=\"ATtiny85-20PU\" pinout=\"PDIP8\"/></variants>\n"
     "<devices><device name=\"ATtiny85\"><peripherals>\n"
     "<module name=\"TC8\"><instance name=\"TC0\"><signals>"
     "<signal group=\"OCA\" pad=\"PB0\"/></signals></instance>"
     "<instance name=\"TC1\"><signals><signal group=\"OCA\" pad=\"PB1\"/></signals></instance>"
     "</module>\n<module name=\"ADC\"><instance name=\"ADC\"><signals>"
     "<signal group=\"ADC\" index=\"0\" pad=\"PB5\"/></signals></instance></module>\n"
     "</peripherals></device></devices>\n<pinouts>\n"
     "<pinout name=\"PDIP8\"><pin position=\"1\" pad=\"PB5\"/><pin position=\"4\" pad=\"GND\"/>"
     "<pin position=\"5\" pad=\"PB0\"/><pin position=\"6\" pad=\"PB1\"/>"
     "<pin position=\"8\" pad=\"VCC \"/></pinout>\n"
     "<pinout name=\"QFN20\"><pin position=\"A1\" pad=\"PB5\"/><pin position=\"B2\" pad=\"GND\"/>"
     "</pinout>\n</pinouts>\n</avr-tools-device-file>\n"},
    {"bad.lib", "EESchema-LIBRARY Version 2.3\nDEF x\n#End Library\n"},
    {"bad.kicad_sym", "(kicad_symbol_lib (symbol \"x\")\n"},
};

// A broken promise; the run's folder is removed before it is reported.
struct broken_promise {
    std::string why;
};

[[noreturn]] void fail(const std::string& why) { throw broken_promise{why}; }

std::string slurp(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
    std::fclose(file);
    return text;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(separator, begin);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

std::map<std::string, std::string> folder_contents() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[entry.path().lexically_relative(".").string()] = text.str();
    }
    return files;
}

std::size_t words(const std::string& line) {
    std::size_t count = 0;
    for (const std::string& word : split(line, ' '))
        if (!word.empty()) ++count;
    return count;
}

void expect(bool ok, const std::string& what, const std::string& line) {
    if (!ok) fail(what + ": \"" + line + "\"");
}

// The footprint filters the run was given, as the library keeps them.
std::vector<std::string> filters_of(const pinwright::run_settings& settings) {
    std::vector<std::string> patterns;
    for (const std::string& piece : split(std::string(settings.texts.footprint_filters), ' '))
        if (!piece.empty()) patterns.push_back(piece);
    return patterns;
}

// The blank-separated words of a line.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> found;
    for (const std::string& word : split(line, ' '))
        if (!word.empty()) found.push_back(word);
    return found;
}

// A pin line's end: its type letter, then three blanks or one shape token
// (the hidden flag first) and a blank.
bool ends_as_a_pin(const std::string& line) {
    const auto& types = pinwright::electrical_types;
    const auto is_type = [](char c) {
        return std::any_of(types.begin(), types.end(), [&](const auto& t) { return t.letter == c; });
    };
    if (line.size() >= 4 && line.ends_with("   ")) return is_type(line[line.size() - 4]);
    const std::vector<std::string> all = words_of(line);
    if (all.size() != 13 || !line.ends_with(all[12] + " ") || all[11].size() != 1 ||
        !is_type(all[11][0]))
        return false;
    std::string_view token = all[12];
    if (token.starts_with('N')) token.remove_prefix(1);
    if (token.empty()) return true;
    const auto& shapes = pinwright::pin_shapes;
    return std::any_of(shapes.begin(), shapes.end(), [&](const auto& s) { return s.letters == token; });
}

bool is_decimal(const std::string& number) {
    return !number.empty() && number[0] != '0' &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A field's text as a legacy F line holds it, for KiCad's legacy reader
// to give back: each "\\" doubled, and each "~" unless the text says "~{".
std::string legacy_field(std::string_view text) {
    const bool converted = text.find("~{") != std::string_view::npos;
    std::string written;
    for (const char c : text) {
        if (c == '\\' || (c == '~' && !converted)) written += c;
        written += c;
    }
    return written;
}

// The lines from "EESchema-LIBRARY" to "DRAW"; where DRAW stands and how
// many units the DEF line says.
struct legacy_head {
    std::size_t draw = 0;
    long units = 0;
};

legacy_head check_legacy_head(const std::vector<std::string>& lines,
                              const pinwright::run_settings& settings) {
    const bool paired = !settings.texts.footprint.empty() || !settings.texts.datasheet.empty();
    const std::vector<std::string> filters = filters_of(settings);
    expect(lines[0] == "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06", "header", lines[0]);
    expect(lines[1] == "#" && lines[3] == "#", "comment", lines[1]);
    const std::string name = lines[2].substr(1);
    const std::string reference(settings.texts.reference);
    const bool klc = settings.klc || settings.type == pinwright::symbol_layout::BLOCK;
    const std::vector<std::string> def = words_of(lines[4]);
    const std::string head = "DEF " + name + " " + reference + (klc ? " 0 20" : " 0 40") + " Y Y ";
    expect(lines[4].rfind(head, 0) == 0 && def.size() == 10, "DEF", lines[4]);
    const long units = std::atol(def[7].c_str());
    expect(units >= 1 && def[7] == std::to_string(units) &&
               lines[4].substr(head.size()) == def[7] + (units == 1 ? " F N" : " L N"),
           "DEF units", lines[4]);
    expect(lines[5].rfind("F0 \"" + reference + "\" ", 0) == 0 && words(lines[5]) == 9, "F0",
           lines[5]);
    expect(lines[6].rfind("F1 \"" + legacy_field(name) + "\" ", 0) == 0 && words(lines[6]) == 9, "F1", lines[6]);
    std::size_t at = 7;
    if (paired) {
        expect(lines[7].rfind("F2 \"" + legacy_field(settings.texts.footprint) + "\" ", 0) == 0,
               "F2", lines[7]);
        expect(lines[8].rfind("F3 \"" + legacy_field(settings.texts.datasheet) + "\" ", 0) == 0,
               "F3", lines[8]);
        at = 9;
    }
    if (!filters.empty()) {
        expect(lines[at] == "$FPLIST", "$FPLIST", lines[at]);
        for (const std::string& pattern : filters) {
            ++at;
            expect(lines[at] == " " + pattern, "filter", lines[at]);
        }
        ++at;
        expect(lines[at] == "$ENDFPLIST", "$ENDFPLIST", lines[at]);
        ++at;
    }
    expect(lines[at] == "DRAW", "DRAW", lines[at]);
    return {at, units};
}

// Every line of a library of `pins` pins (-1: however many it has), shape by
// shape, with the fields the run was given. Names hold no blanks, so
// counting words checks that no name split a line; a field's text may hold
// blanks, but not a quote. Pin numbers are distinct, in number order when
// all are decimal, and 1..n when the command line gave the pins.
void check_library(const std::string& text, long pins, const pinwright::run_settings& settings) {
    const std::vector<std::string> lines = split(text, '\n');
    if (text.empty() || text.back() != '\n') fail("library does not end with a line feed");
    if (lines.size() < 13) fail("library is too short");
    const auto [at, units] = check_legacy_head(lines, settings);
    const bool paired = !settings.texts.footprint.empty() || !settings.texts.datasheet.empty();
    const std::size_t filters = filters_of(settings).size();
    const std::size_t fields = (paired ? 2 : 0) + (filters == 0 ? 0 : filters + 2);
    const std::size_t first_pin = at + 1 + static_cast<std::size_t>(units);
    if (pins < 0) pins = static_cast<long>(lines.size()) - static_cast<long>(first_pin) - 4;
    if (lines.size() != static_cast<std::size_t>(pins + 12 + units) + fields)
        fail("library has " + std::to_string(lines.size()) + " lines for " +
             std::to_string(pins) + " pins in " + std::to_string(units) + " units");
    for (long k = 0; k < units; ++k) {
        const std::string& line = lines[at + 1 + static_cast<std::size_t>(k)];
        const std::vector<std::string> body = words_of(line);
        expect(line.rfind("S -", 0) == 0 && body.size() == 9 &&
                   body[5] == std::to_string(units == 1 ? 0 : k + 1),
               "body", line);
    }
    const bool from_table = settings.pin_table.has_value();
    std::set<std::string> numbers;
    std::vector<std::string> in_order;
    for (long i = 0; i < pins; ++i) {
        const std::string& line = lines[first_pin + static_cast<std::size_t>(i)];
        const std::vector<std::string> pin = words_of(line);
        expect(line.rfind("X ", 0) == 0 && (pin.size() == 12 || pin.size() == 13), "pin", line);
        expect(ends_as_a_pin(line), "pin type and shape", line);
        const long unit = std::atol(pin[9].c_str());
        expect(unit >= 1 && unit <= units && pin[9] == std::to_string(unit), "pin unit", line);
        const std::string& number = pin[2];
        expect(numbers.insert(number).second, "pin number given twice", line);
        expect(from_table || number == std::to_string(i + 1), "pin number", line);
        in_order.push_back(number);
    }
    if (std::all_of(in_order.begin(), in_order.end(), is_decimal))
        for (std::size_t i = 1; i < in_order.size(); ++i) {
            const std::string &last = in_order[i - 1], &number = in_order[i];
            expect(last.size() < number.size() || (last.size() == number.size() && last < number),
                   "pin number order", number);
        }
    const std::size_t end = first_pin + static_cast<std::size_t>(pins);
    expect(lines[end] == "ENDDRAW" && lines[end + 1] == "ENDDEF" && lines[end + 2] == "#" &&
               lines[end + 3] == "#End Library",
           "trailer", lines[end]);
}

// The number after `label` on a console line of its own, or -1.
long number_after(const std::string& out, const std::string& label) {
    for (const std::string& line : split(out, '\n'))
        if (line.rfind(label, 0) == 0) return std::atol(line.c_str() + label.size());
    return -1;
}

std::size_t count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Every byte of the old library outside the place the symbol was to go
// is still there, in order; returns what stands in that place now, less
// the line breaks the splice asked for.
std::string check_kept(const std::string& old, const std::string& text, const pinwright::splice& at) {
    const std::size_t kept_after = old.size() - at.end;
    if (text.compare(0, at.begin, old, 0, at.begin) != 0 ||
        text.size() < at.begin + kept_after ||
        text.compare(text.size() - kept_after, kept_after, old, at.end, kept_after) != 0)
        fail("the library lost bytes outside the symbol's place");
    std::string middle = text.substr(at.begin, text.size() - kept_after - at.begin);
    const std::string line_break = at.cr_only ? "\r" : at.crlf ? "\r\n" : "\n";
    if (at.break_before) {
        if (!middle.starts_with(line_break)) fail("no line break before the symbol");
        middle.erase(0, line_break.size());
    }
    if (at.break_after) {
        if (!middle.ends_with(line_break)) fail("no line break after the symbol");
        middle.resize(middle.size() - line_break.size());
    }
    return middle;
}

// A legacy library the symbol was added to: it still reads as a library,
// holds one DEF of that name, whose block has `pins` pin lines.
void check_legacy_addition(const std::string& old, const std::string& text,
                           const std::string& name, long pins,
                           const pinwright::run_settings& settings) {
    pinwright::splice at;
    if (pinwright::find_legacy_place(old, name, at)) fail("an unreadable library was added to");
    std::string block = check_kept(old, text, at);
    const std::string comment = "#\n#" + name + "\n#\n";
    if (!at.replaces) {
        if (block.rfind(comment, 0) != 0) fail("an added symbol lacks its comment lines");
        block.erase(0, comment.size());
    }
    // Whole, it must be the symbol of a well-formed new library.
    const std::string whole = "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06\n" + comment +
                              block + "\n#\n#End Library\n";
    check_library(whole, pins >= 0 ? pins : static_cast<long>(count(block, "\nX ")), settings);
    if (const auto reason = pinwright::find_legacy_place(text, name, at))
        fail("the library no longer reads: " + reason->reason);
    if (!at.replaces) fail("the symbol is not in the library");
    if (count(text, "\nDEF " + name + " ") + count(text, "\nDEF ~" + name + " ") != 1)
        fail("the symbol is in the library more than once");
}

// The text KiCad reads: each comment line (its first non-blank byte a
// '#'; lines end at LF) made blank.
std::string without_comments(std::string text) {
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::size_t first = text.find_first_not_of(" \t\r\v\f", begin);
        if (first < end && text[first] == '#') std::fill(text.begin() + first, text.begin() + end, ' ');
        begin = end + 1;
    }
    return text;
}

// Each pin's type and shape words, as "(pin TYPE SHAPE (at", whatever the
// white space between them.
void check_kicad_pins(const std::string& block) {
    const std::string mark = "(pin ";
    for (std::size_t at = block.find(mark); at != std::string::npos; at = block.find(mark, at + 1)) {
        const std::size_t end = block.find('(', at + 1);
        std::vector<std::string> words;
        std::string word;
        for (const char c : block.substr(at + mark.size(), end - at - mark.size())) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) words.push_back(word);
        const auto& types = pinwright::electrical_types;
        const auto& shapes = pinwright::pin_shapes;
        if (end == std::string::npos || words.size() != 2 ||
            std::none_of(types.begin(), types.end(), [&](const auto& t) { return t.word == words[0]; }) ||
            std::none_of(shapes.begin(), shapes.end(), [&](const auto& s) { return s.word == words[1]; }))
            fail("a pin's type or shape is malformed");
    }
}

// Each alternate is "(alternate "NAME" TYPE SHAPE)" on a line of its own,
// in KiCad's order of names; their count.
std::size_t check_kicad_alternates(const std::string& block) {
    const std::string mark = "(alternate \"";
    std::size_t found = 0;
    std::string previous;
    std::size_t previous_number = std::string::npos;
    for (std::size_t at = block.find(mark); at != std::string::npos; at = block.find(mark, at + 1)) {
        ++found;
        std::size_t end = at + mark.size();
        std::string name;
        for (; end < block.size() && block[end] != '"'; ++end) name += block[end] == '\\' ? block[++end] : block[end];
        const std::size_t line_end = std::min(block.find_first_of("\r\n", end), block.size());
        const std::vector<std::string> rest = split(block.substr(end + 1, line_end - end - 1), ' ');
        const auto& types = pinwright::electrical_types;
        const auto& shapes = pinwright::pin_shapes;
        const std::string shape = rest.size() == 3 && rest[2].ends_with(')')
                                      ? rest[2].substr(0, rest[2].size() - 1) : std::string();
        if (rest.size() != 3 || !rest[0].empty() ||
            std::none_of(types.begin(), types.end(), [&](const auto& t) { return t.word == rest[1]; }) ||
            std::none_of(shapes.begin(), shapes.end(), [&](const auto& s) { return s.word == shape; }))
            fail("an alternate is malformed");
        // A pin's alternates follow its number, in name order.
        const std::size_t number = block.rfind("(number ", at);
        if (number == std::string::npos) fail("an alternate before any pin's number");
        if (number == previous_number && name <= previous) fail("alternates are out of KiCad's order");
        if (name.empty() || name == "~") fail("an alternate without a name");
        previous = name;
        previous_number = number;
    }
    return found;
}

// What a symbol of each KiCad release looks like: its lines for no pins
// and for each pin, and a token that the writers of this release up to
// `last` write, and no other.
struct kicad_shape {
    int release;
    std::size_t lines;
    std::size_t lines_per_pin;
    std::string_view token;
    int last;
};

constexpr kicad_shape kicad_shapes[] = {
    {6, 22, 4, "(color 0 0 0 0)", 6},
    {7, 22, 4, ") (type default))", 7},
    {8, 66, 18, "(exclude_from_sim no)", 10},
    {9, 67, 18, "(embedded_fonts no)", 10},
    {10, 79, 18, "(in_pos_files yes)", 10},
};

// `text` with the insides of its quoted strings left out.
std::string without_strings(std::string_view text) {
    std::string kept;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (quoted && text[at] == '\\') {
            ++at;
            continue;
        }
        if (text[at] == '"') quoted = !quoted;
        if (!quoted) kept += text[at];
    }
    return kept;
}

// The same for KiCad: it still parses, and the symbol's text, found by its
// escaped name, is there once with `pins` pins, in the library's dialect
// and its own line ending; a library of lone CRs gets no LF.
void check_kicad_addition(const std::string& old, const std::string& text,
                          std::string_view name, long pins, long units, bool named_units,
                          int release, const pinwright::run_settings& settings) {
    // The texts given beside the fields; KiCad 6 and 7 give each of them
    // three lines, later releases a Description in any case and a block of
    // their own layout for the others.
    const std::size_t extra = (settings.texts.keywords.empty() ? 0 : 1) +
                              (settings.texts.description.empty() ? 0 : 1) +
                              (filters_of(settings).empty() ? 0 : 1);
    pinwright::splice at;
    const bool cr_only = old.find('\n') == std::string::npos && old.find('\r') != std::string::npos;
    const std::string line_break = cr_only ? "\r" : "\n";
    if (!old.empty()) {
        if (pinwright::find_kicad_place(old, name, at)) fail("an unreadable library was added to");
        release = pinwright::kicad_release(at.version);
    }
    const kicad_shape& shape = kicad_shapes[release - 6];
    const std::string indent =
        !at.indent.empty() ? std::string(at.indent) : release >= 8 ? "\t" : "  ";
    std::string block;
    if (!old.empty()) {
        block = check_kept(old, text, at);
        if (!at.replaces) {
            if (block.rfind(indent + "(symbol ", 0) != 0) fail("an added symbol is not indented");
            block.erase(0, indent.size());
        }
    } else {
        const std::size_t begin = text.find("\n" + indent + "(symbol ") + 1 + indent.size();
        block = text.substr(begin, text.size() - 3 - begin);
    }
    const std::size_t lines = count(block, line_break) + 1;
    std::size_t expected_lines = shape.lines + shape.lines_per_pin * static_cast<std::size_t>(pins) +
                                 check_kicad_alternates(block);
    if (release < 8) expected_lines += 3 * extra;
    // Several units: a body of six lines in each unit's own sub-symbol, and
    // ki_locked's three, where one unit has its body in a common one.
    if (release < 8 && units > 1) expected_lines += 6 * static_cast<std::size_t>(units) - 5;
    // KiCad 7 gives each named unit a line for its name, a single one too.
    if (release == 7 && named_units) expected_lines += static_cast<std::size_t>(units);
    // From KiCad 8 on a list's lines depend on what it holds: justified or
    // hidden texts, a pin-name offset left out, further properties.
    const bool klc = settings.klc || settings.type == pinwright::symbol_layout::BLOCK;
    const bool counted = release < 8 || (!klc && settings.texts.keywords.empty() &&
                                         filters_of(settings).empty());
    if (block.rfind("(symbol ", 0) != 0 || !block.ends_with(line_break + indent + ")") ||
        (pins >= 0 && counted && lines != expected_lines))
        fail("the symbol's text is malformed");
    if (cr_only && text.find('\n') != std::string::npos) fail("a library of lone CRs got an LF");
    // A token counts where the writer put it, not inside a text the run gave.
    const std::string tokens = without_strings(block);
    for (const kicad_shape& other : kicad_shapes) {
        const bool written = tokens.find(other.token) != std::string::npos;
        const bool expected = release >= other.release && release <= other.last;
        if (written != expected) fail("the symbol is not in KiCad " + std::to_string(release) + "'s dialect");
    }
    if (const auto reason = pinwright::find_kicad_place(text, name, at))
        fail("the library no longer reads: " + reason->reason);
    if (!at.replaces) fail("the symbol is not in the library");
    const std::string head = "(symbol \"" + pinwright::kicad_symbol_name(name) + "\"";
    if (count(without_comments(text), head) != 1) fail("the symbol is in the library more than once");
    const std::string whole = text.substr(at.begin, at.end - at.begin);
    // A field's text may hold "(pin " too (a datasheet's address).
    if (pins >= 0 && static_cast<long>(count(without_strings(whole), "(pin ")) != pins)
        fail("the symbol has the wrong number of pins");
    check_kicad_pins(without_strings(block));
}

// "1.7" of "pinwright 1.7.0".
std::string major_minor() {
    const std::string_view version = pinwright::version_line.substr(10);
    return std::string(version.substr(0, version.find('.', version.find('.') + 1)));
}

// The first lines of a new library of that release.
std::string kicad_header(int release) {
    if (release < 8)
        return "(kicad_symbol_lib (version " + std::to_string(pinwright::kicad_file_version(release)) +
               ") (generator pinwright)\n";
    return "(kicad_symbol_lib\n\t(version " + std::to_string(pinwright::kicad_file_version(release)) +
           ")\n\t(generator \"pinwright\")\n\t(generator_version \"" + major_minor() + "\")\n";
}

struct outcome {
    int status;
    std::string console;
    std::string errors;
    std::map<std::string, std::string> after;  // the folder's files
};

// One run in the folder as `seeded` has it, `table` its standard input.
outcome run_in(const std::vector<std::string_view>& argv, const std::string& table,
               const std::map<std::string, std::string>& seeded) {
    for (const auto& [path, text] : folder_contents())
        if (seeded.count(path) == 0) fs::remove(path);
    for (const auto& [path, text] : seeded) std::ofstream(path, std::ios::binary) << text;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::FILE* in = std::tmpfile();
    std::fwrite(table.data(), 1, table.size(), in);
    std::rewind(in);
    const int status = pinwright::run(argv, {out, err, in});
    std::fclose(in);
    std::string console = slurp(out);
    std::string errors = slurp(err);
    return {status, std::move(console), std::move(errors), folder_contents()};
}

// A table printed and given back in place of the file it came from (with
// no --package, which only a vendor's file takes) makes the same library,
// or the same refusal.
void check_printed_table(const std::vector<std::string_view>& argv,
                         const pinwright::found_options& found, std::string_view path,
                         const std::string& printed,
                         const std::map<std::string, std::string>& seeded) {
    const std::string file = fs::path(path).lexically_normal().string();
    if (path != "-" && seeded.count(file) == 0) return;
    std::vector<int> dropped{found.at("--print_table")};
    std::vector<std::string_view> without_flag = argv;
    without_flag.erase(without_flag.begin() + dropped[0]);
    if (const int package = found.at("--package"); package != 0)
        dropped.insert(dropped.end(), {package, package + 1});
    std::sort(dropped.rbegin(), dropped.rend());
    std::vector<std::string_view> reading_back = argv;
    for (const int at : dropped) reading_back.erase(reading_back.begin() + at);

    const outcome first = run_in(without_flag, seeded.at("pins.csv"), seeded);
    std::map<std::string, std::string> with_printed = seeded;
    if (path != "-") with_printed[file] = printed;
    outcome again =
        run_in(reading_back, path == "-" ? printed : seeded.at("pins.csv"), with_printed);
    if (path != "-") again.after[file] = seeded.at(file);
    if (again.status != first.status || again.after != first.after)
        fail("the printed table does not make what its file made:\n" + printed);
}

void check_run(const std::vector<std::string>& args, const std::string& table,
               const std::map<std::string, std::string>& seeded) {
    std::vector<std::string_view> argv{"pinwright"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto [status, console, errors, after] = run_in(argv, table, seeded);

    if (status == 1) {
        if (after != seeded) fail("a rejected run changed the folder");
        return;
    }
    if (status != 0) fail("status " + std::to_string(status));
    if (!errors.empty()) fail("a successful run wrote to standard error: " + errors);
    const std::string help = pinwright::help_text();
    if (console == help || console == "\n" + help || console == pinwright::version_line) {
        if (after != seeded) fail("the help text or version came with a file");
        return;
    }

    // The run's own reading of its options says what it was asked to do.
    pinwright::run_settings settings;
    const pinwright::found_options found = pinwright::find_options(argv);
    const pinwright::options_outcome options = pinwright::read_options(argv, found, settings);
    if (settings.print_table) {
        if (after != seeded) fail("--print_table changed the folder");
        if (!errors.empty()) fail("--print_table wrote to standard error: " + errors);
        // A warning stands before the table, as before any other output.
        const std::string warning =
            options.warning.empty() ? "" : std::string(options.warning) + "\n";
        if (console.rfind(warning + "number,name", 0) != 0)
            fail("--print_table printed no table: " + console);
        if (settings.pin_table)
            check_printed_table(argv, found, *settings.pin_table, console.substr(warning.size()),
                                seeded);
        return;
    }

    // Without --quiet the console names the file and counts the pins.
    if (!settings.quiet && console.find("\nSaving library to: " + settings.libname + "\n") ==
                               std::string::npos)
        fail("the console does not name " + settings.libname);
    const long pins = number_after(console, "Pins: ");
    const long units = std::max(1L, number_after(console, "Units: "));
    const bool named_units = number_after(console, "Units: ") > 0;
    std::vector<std::string> changed;
    for (const auto& [path, text] : after) {
        const auto old = seeded.find(path);
        if (old == seeded.end() || old->second != text) changed.push_back(path);
    }
    if (changed.size() != 1) fail(std::to_string(changed.size()) + " files changed");
    if (changed[0] != fs::path(settings.libname).lexically_normal().string())
        fail("wrote " + changed[0] + " but was to write " + settings.libname);
    if (after.size() > seeded.size() + 1) fail("a stray file was left behind");
    const std::string& library = after.at(changed[0]);
    // KiCad reads every line as UTF-8 and drops the pin or symbol of a line
    // it cannot convert; the seeded libraries are all UTF-8.
    if (!pinwright::is_utf8(library)) fail("the library holds a NUL or text that is not UTF-8");

    const auto old = seeded.find(changed[0]);
    const bool added = settings.add_to_library && old != seeded.end() && !old->second.empty();
    const std::string name(settings.name);
    if (settings.format == pinwright::library_format::kicad) {
        const int release = settings.kicad_release != 0 ? settings.kicad_release : 6;
        check_kicad_addition(added ? old->second : std::string(), library, settings.name, pins,
                             units, named_units, release, settings);
        if (!added && library.rfind(kicad_header(release), 0) != 0)
            fail("a new KiCad library does not start as KiCad's own");
    } else if (added) {
        check_legacy_addition(old->second, library, name, pins, settings);
    } else {
        check_library(library, pins, settings);
    }
}

}  // namespace

// The promise the input breaks, or nothing; every run's folder is gone
// afterwards either way.
std::optional<std::string> fuzz_check(const std::uint8_t* data, std::size_t size,
                                      const fs::path& scratch) {
    // A slash could name a file outside the private folder, so the input's
    // slashes become underscores: every path stays inside.
    std::string input(reinterpret_cast<const char*>(data), size);
    for (char& c : input)
        if (c == '/') c = '_';
    std::vector<std::string> args = split(input, '\0');
    std::string table = "number,name,type\n1,VCC,power_in\n2,PA0\n3,~RESET,input\n";
    const std::string marker = "=TABLE=";
    if (const auto at = std::find(args.begin(), args.end(), marker); at != args.end()) {
        std::size_t offset = 0;
        for (auto arg = args.begin(); arg != at; ++arg) offset += arg->size() + 1;
        offset += marker.size() + 1;
        table = offset < input.size() ? input.substr(offset) : std::string();
        args.erase(at, args.end());
    }
    std::map<std::string, std::string> seeded = libraries;
    seeded["pins.csv"] = table;

    const fs::path home = fs::current_path();
    std::string folder = (scratch / "pinwright-fuzz-XXXXXX").string();
    if (!mkdtemp(folder.data())) return "cannot make a scratch folder";
    fs::current_path(folder);
    std::optional<std::string> broken;
    try {
        check_run(args, table, seeded);
    } catch (const broken_promise& promise) {
        broken = promise.why;
    }
    fs::current_path(home);
    fs::remove_all(folder);
    return broken;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const std::optional<std::string> broken = fuzz_check(data, size)) {
        std::fprintf(stderr, "pinwright_fuzz: %s\n", broken->c_str());
        std::abort();
    }
    return 0;
}
