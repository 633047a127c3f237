/*
 * Turns the command line into run settings, driven by one constant table. find_options notes, per
 * table row, the index of the option's first occurrence; read_options walks the rows, not the
 * arguments, and hands each given option's value to its handler, which writes the settings or
 * returns a rejection that stops the walk. Handlers share nothing but the settings, and some read
 * what an earlier row has written, so the order of the rows is part of the behaviour. find_options
 * must run first, on the same arguments. The help text and the scanner's value-taking words come
 * from the same rows.
 */
#include "cli/options.h"

#include <algorithm>
#include <charconv>

#include "base/text.h"
#include "library/kicad_dialect.h"

namespace pinwright {

namespace {

option_effect rejected(std::string text) { return {{}, rejection(std::move(text))}; }

// KiCad's check of a symbol name refuses these, and with the name the
// whole library.
bool kicad_refuses(char c) {
    return c == '<' || c == '>' || is_control(static_cast<unsigned char>(c));
}

// Both formats hold the device name in a quoted field, and the legacy one
// reads a leading "~" on it as "value hidden", naming another symbol.
option_effect take_name(std::string_view name, run_settings& settings) {
    if (name.empty() || holds_blank(name))
        return rejected("Device name cannot be empty or contain white space: " + quoted(name));
    if (name.front() == '~')
        return rejected("Device name cannot begin with \"~\": " + quoted(name));
    if (name.find('"') != std::string_view::npos)
        return rejected("Device name cannot contain a double quote: " + quoted(name));
    if (!is_utf8(name))
        return rejected("Device name must be UTF-8 text: " + quoted(shown_bytes(name)));
    if (const auto at = std::find_if(name.begin(), name.end(), kicad_refuses); at != name.end())
        return rejected("Device name cannot contain " + quoted(shown_bytes({at, 1}, is_control)) +
                        ": " + quoted(shown_bytes(name, is_control)));
    settings.name = name;
    // The file name follows the device name only by default: --library stands later in the table
    // and overwrites it, so "--library a.lib --name x" still ends with a.lib.
    settings.libname = std::string(name) + ".lib";
    return {};
}

option_effect take_type(std::string_view keyword, run_settings& settings) {
    for (const layout_entry& entry : layout_table()) {
        if (equals_ignore_case(keyword, entry.word)) {
            settings.type = entry.layout;
            return {};
        }
    }
    // An unknown word is no rejection: the run goes on as DIL. The warning is a view, so its text
    // must outlive the call, as a literal does.
    settings.type = symbol_layout::DIL;
    return {"Warning: unknown --type. setting DIL as default", std::nullopt};
}

bool ends_with_ignore_case(std::string_view text, std::string_view suffix) {
    // The size test must come first: with a text shorter than the suffix the unsigned subtraction
    // would wrap and substr would throw. For "a.lib" and ".lib" the comparison starts at 5 - 4 =
    // 1.
    return text.size() >= suffix.size() &&
           equals_ignore_case(text.substr(text.size() - suffix.size()), suffix);
}

// The suffix alone picks the format, in upper or lower case, and the handlers of later rows test
// that format.
option_effect take_library(std::string_view path, run_settings& settings) {
    if (ends_with_ignore_case(path, ".kicad_sym"))
        settings.format = library_format::kicad;
    else if (ends_with_ignore_case(path, ".lib"))
        settings.format = library_format::legacy;
    else
        return rejected("Library must end in .lib or .kicad_sym: " + quoted(path));
    settings.libname = path;
    settings.add_to_library = true;
    return {};
}

option_effect take_pins(std::string_view table, run_settings& settings) {
    settings.pin_table = table;
    return {};
}

option_effect take_print_table(std::string_view, run_settings& settings) {
    settings.print_table = true;
    return {};
}

// Only a device file has packages to choose from; a table's own refusal
// comes when it is read, as its content says what it is.
option_effect take_package(std::string_view package, run_settings& settings) {
    if (!settings.pin_table) return rejected("--package needs a Microchip device file");
    settings.package = package;
    return {};
}

// "port" is the one way of splitting a part into units today.
option_effect take_units(std::string_view way, run_settings& settings) {
    if (way != "port") return rejected("unknown --units " + quoted(way) + "; it takes port");
    if (settings.type != symbol_layout::BLOCK) return rejected("--units needs --type BLOCK");
    settings.units_by_port = true;
    return {};
}

option_effect take_quiet(std::string_view, run_settings& settings) {
    settings.quiet = true;
    return {};
}

option_effect take_auto_types(std::string_view, run_settings& settings) {
    settings.auto_types = true;
    return {};
}

option_effect take_klc(std::string_view, run_settings& settings) {
    settings.klc = true;
    return {};
}

// A field's text goes in a quoted string of either format, which cannot hold
// a '"' or a control character; both formats are UTF-8.
std::optional<failure> field_refusal(std::string_view value) {
    // Each byte shown as \xHH makes the text longer.
    const std::string shown =
        shown_bytes(value, [](unsigned char c) { return c == '"' || is_control(c); });
    // Equal length therefore means nothing was escaped. The three bytes a"b come out as a\x22b,
    // six characters, and are refused.
    if (shown.size() == value.size()) return std::nullopt;
    return rejection("Field value cannot hold that character: " + quoted(shown));
}

option_effect take_reference(std::string_view prefix, run_settings& settings) {
    if (prefix.empty()) return {};
    // One leading # is dropped for the check but kept in the setting, so the limit of 8 counts
    // letters alone. A bare # leaves nothing, which all_of would accept, hence the separate test
    // for empty.
    const std::string_view letters = prefix.starts_with('#') ? prefix.substr(1) : prefix;
    const bool all_letters = std::all_of(letters.begin(), letters.end(), is_ascii_letter);
    if (letters.empty() || letters.size() > 8 || !all_letters)
        return rejected("Reference must be letters: " + quoted(prefix));
    settings.texts.reference = prefix;
    return {};
}

// A field option's value, checked and kept; the legacy format keeps some
// fields in a separate documentation file this program does not write.
option_effect take_field(std::string_view value, std::string_view option_word, bool kicad_only,
                         run_settings& settings, std::string_view& field) {
    // An empty value leaves the field as it was, and passes even where a filled one would need a
    // .kicad_sym library.
    if (value.empty()) return {};
    if (std::optional<failure> refusal = field_refusal(value)) return {{}, std::move(refusal)};
    if (kicad_only && settings.format == library_format::legacy)
        return rejected(std::string(option_word) + " needs a .kicad_sym library");
    // Stores a view, not a copy, so the argument's bytes must outlive the settings.
    field = value;
    return {};
}

option_effect take_footprint(std::string_view value, run_settings& settings) {
    return take_field(value, "--footprint", false, settings, settings.texts.footprint);
}

option_effect take_datasheet(std::string_view value, run_settings& settings) {
    return take_field(value, "--datasheet", false, settings, settings.texts.datasheet);
}

option_effect take_description(std::string_view value, run_settings& settings) {
    return take_field(value, "--description", true, settings, settings.texts.description);
}

option_effect take_keywords(std::string_view value, run_settings& settings) {
    return take_field(value, "--keywords", true, settings, settings.texts.keywords);
}

option_effect take_fp_filters(std::string_view value, run_settings& settings) {
    return take_field(value, "--fp_filters", false, settings, settings.texts.footprint_filters);
}

// The release, not the file version: that is what users know KiCad by.
option_effect take_kicad_version(std::string_view value, run_settings& settings) {
    int release = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), release);
    // The spelling is tested first: from_chars refuses an empty or overflowing value, the end
    // pointer refuses "6x", and the round trip through to_string refuses "06", which parses as 6.
    // Only then is the release looked up, where 0 means unknown.
    if (error != std::errc() || end != value.data() + value.size() ||
        std::to_string(release) != value || kicad_file_version(release) == 0)
        return rejected("--kicad_version must be " + kicad_releases(", ", " or ") + ": " +
                        quoted(value));
    if (settings.format != library_format::kicad)
        return rejected("--kicad_version needs a .kicad_sym library");
    settings.kicad_release = release;
    return {};
}

std::string layout_words() {
    std::string words;
    for (const layout_entry& entry : layout_table()) {
        if (!words.empty()) words += '|';
        words += entry.word;
    }
    return words;
}

std::string release_numbers() { return kicad_releases("|", "|"); }

// --help and --version end the run before the options are read.
option_effect take_nothing(std::string_view, run_settings&) { return {}; }

// Rows depend on earlier ones: --library overrides the file name set by --name, --units needs the
// layout from --type, --package the table from --pins, and the .kicad_sym-only options the format
// from --library. A new row must come after those whose settings its handler reads. A row's index
// is also its index in found_options::positions.
constexpr option options[] = {
    {"--help", false, "", take_nothing},
    {"--name", true, "--name name_of_the_device   default: output", take_name},
    {"--type", true, "--type ({})  default: DIL", take_type, layout_words},
    {"--quiet", false, "--quiet", take_quiet},
    {"--auto_pin_type", false, "--auto_pin_type", take_auto_types},
    {"--klc", false, "--klc   KiCad Library Conventions: 100-mil grid, 50-mil text", take_klc},
    {"--library", true, "--library file.lib|file.kicad_sym   add the symbol to this library",
     take_library},
    {"--pins", true,
     "--pins table.csv|file.xml|-   number,name[,type], columns named in a header, or the\n"
     "    vendor's pin file: STMicroelectronics' MCU file or Microchip's ATDF",
     take_pins},
    {"--print_table", false, "--print_table   show the pins read as a table; no library is written",
     take_print_table},
    {"--package", true, "--package name   the pinout or order code of a Microchip ATDF",
     take_package},
    {"--units", true,
     "--units port   with --type BLOCK: a unit for each port, then one for the rest", take_units},
    {"--reference", true, "--reference prefix   default: U", take_reference},
    {"--footprint", true, "--footprint library:footprint", take_footprint},
    {"--datasheet", true, "--datasheet url", take_datasheet},
    {"--description", true, "--description text   .kicad_sym only", take_description},
    {"--keywords", true, "--keywords text   .kicad_sym only", take_keywords},
    {"--fp_filters", true, "--fp_filters \"pattern pattern...\"", take_fp_filters},
    {"--kicad_version", true, "--kicad_version {}   of a new .kicad_sym, default: 6",
     take_kicad_version, release_numbers},
    {"--version", false, "--version", take_nothing},
};

// find_options writes positions by row index, so a table longer than that fixed array would be
// written past its end; this stops the build instead.
static_assert(std::size(options) <= std::tuple_size_v<decltype(found_options::positions)>);

constexpr std::size_t valued_count = [] {
    std::size_t count = 0;
    for (const option& o : options) count += o.takes_value ? 1 : 0;
    return count;
}();

constexpr std::array<std::string_view, valued_count> valued_words = [] {
    std::array<std::string_view, valued_count> words{};
    std::size_t k = 0;
    for (const option& o : options)
        if (o.takes_value) words[k++] = o.word;
    return words;
}();

}  // namespace

// PINWRIGHT_VERSION must be a string literal, as it is joined with its neighbours at compile time.
const std::string_view version_line = "pinwright " PINWRIGHT_VERSION "\n";

std::span<const option> option_table() { return options; }

valued_options options_with_values() { return valued_words; }

// Compares exactly, so the word must be spelled as in the table. A word of no row gives 0 too, the
// same as an option not given.
int found_options::at(std::string_view word) const {
    for (std::size_t k = 0; k < std::size(options); ++k)
        if (options[k].word == word) return positions[k];
    return 0;
}

found_options find_options(arguments args) {
    found_options found;
    // Zero is a real index during the scan, so it cannot mean unseen yet: an option matched on the
    // invocation name would be overwritten by a later occurrence.
    constexpr int unseen = -1;
    found.positions.fill(unseen);
    for_each_option_word(args, valued_words, [&](int i) {
        bool known = false;
        for (std::size_t k = 0; k < std::size(options); ++k) {
            if (!equals_ignore_case(args[i], options[k].word)) continue;
            known = true;
            if (found.positions[k] == unseen) found.positions[k] = i;
        }
        // Index 0 is the invocation name, not an argument of the user; skipping it also leaves 0
        // free to mean that no unknown was met.
        if (!known && i != 0 && found.unknown == 0) found.unknown = i;
    });
    // A word first met on the invocation name reads as not found, like one
    // never met.
    for (int& position : found.positions)
        if (position == unseen) position = 0;
    return found;
}

std::string help_line(const option& o) {
    std::string line(o.help);
    if (const std::size_t slot = line.find("{}"); o.choices && slot != std::string::npos)
        line.replace(slot, 2, o.choices());
    return line;
}

std::string help_text() {
    std::string text =
        "pinwright\n"
        "Version: " PINWRIGHT_VERSION
        "\n"
        "\n"
        "usage: pinwright <options> <pin_number> pin_name <pin_number> pin_name...\n"
        "\n"
        "options:\n";
    for (const option& o : options)
        if (!o.help.empty()) text.append(help_line(o)) += '\n';
    text +=
        "\n"
        "examples:\n"
        "pinwright pin1 pin2 pin3 pin4 pin5 pin6\n"
        "pinwright --name my_simple_device --type QUAD pin1 pin2 pin3 pin4 pin5 pin6 pin7 pin8\n"
        "pinwright 3 pin3 2 pin2 1 pin1 4 pin4 5 pin5 6 pin6\n"
        "pinwright --name my_part --library my_parts.kicad_sym pin1 pin2 pin3 pin4\n"
        "pinwright --type BLOCK --name NE555 --library my_parts.kicad_sym --pins doc/ne555.csv\n";
    return text;
}

// On a rejection the settings keep what earlier rows wrote and start is short of its final count,
// so they are not fit for a run.
options_outcome read_options(arguments args, const found_options& found, run_settings& settings) {
    const int argc = static_cast<int>(args.size());
    options_outcome outcome;
    settings.start = 1;
    for (std::size_t k = 0; k < std::size(options); ++k) {
        const int position = found.positions[k];
        if (position == 0) continue;
        const option& o = options[k];
        std::string_view value;
        if (o.takes_value) {
            // Only a word standing last lacks a value; otherwise the next argument is taken
            // whatever it looks like, even one that begins with "--".
            if (position + 1 >= argc) {
                outcome.rejection = rejection("missing value for " + std::string(o.word) +
                                              "... use --help to get options");
                return outcome;
            }
            value = args[static_cast<std::size_t>(position) + 1];
        }
        option_effect effect = o.take(value, settings);
        // A later row's warning replaces an earlier one, and a warning already kept is returned
        // along with a later rejection.
        if (!effect.warning.empty()) outcome.warning = effect.warning;
        if (effect.rejection) {
            outcome.rejection = std::move(effect.rejection);
            return outcome;
        }
        // The count began at 1 for the invocation name. "pinwright --name a --quiet p1" gives 1 +
        // 2 + 1 = 4, the index of p1, where read_pin_list begins.
        settings.start += o.takes_value ? 2 : 1;
    }
    return outcome;
}

}  // namespace pinwright
