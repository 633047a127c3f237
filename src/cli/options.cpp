#include "cli/options.h"

#include <algorithm>
#include <charconv>

#include "library/kicad_sym.h"

namespace pinwright {

namespace {

option_effect rejected(std::string text) { return {{}, std::move(text)}; }

// Both formats hold the device name in a quoted field, and the legacy one
// reads a leading "~" on it as "value hidden", naming another symbol.
option_effect take_name(std::string_view name, run_settings& settings) {
    if (name.empty() || holds_blank(name))
        return rejected("Device name cannot be empty or contain white space: " + quoted(name));
    if (name.front() == '~') return rejected("Device name cannot begin with \"~\": " + quoted(name));
    if (name.find('"') != std::string_view::npos)
        return rejected("Device name cannot contain a double quote: " + quoted(name));
    settings.name = name;
    settings.libname = std::string(name) + ".lib";
    return {};
}

option_effect take_type(std::string_view keyword, run_settings& settings) {
    static constexpr std::pair<std::string_view, symbol_layout> layouts[] = {
        {"DIL", symbol_layout::DIL}, {"QUAD", symbol_layout::QUAD}, {"LINE", symbol_layout::LINE}};
    for (const auto& [word, layout] : layouts) {
        if (equals_ignore_case(keyword, word)) {
            settings.type = layout;
            return {};
        }
    }
    settings.type = symbol_layout::DIL;
    return {"Warning: unknown --type. setting DIL as default", std::nullopt};
}

bool ends_with_ignore_case(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equals_ignore_case(text.substr(text.size() - suffix.size()), suffix);
}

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

option_effect take_quiet(std::string_view, run_settings& settings) {
    settings.quiet = true;
    return {};
}

option_effect take_auto_types(std::string_view, run_settings& settings) {
    settings.auto_types = true;
    return {};
}

// The release, not the file version: that is what users know KiCad by.
option_effect take_kicad_version(std::string_view value, run_settings& settings) {
    int release = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), release);
    if (error != std::errc() || end != value.data() + value.size() ||
        std::to_string(release) != value || kicad_file_version(release) == 0)
        return rejected("--kicad_version must be 6, 7, 8, 9 or 10: " + quoted(value));
    if (settings.format != library_format::kicad)
        return rejected("--kicad_version needs a .kicad_sym library");
    settings.kicad_release = release;
    return {};
}

// --help and --version end the run before the options are read.
option_effect take_nothing(std::string_view, run_settings&) { return {}; }

constexpr option options[] = {
    {"--help", false, "", take_nothing},
    {"--name", true, "--name name_of_the_device   default: output", take_name},
    {"--type", true, "--type (DIL|QUAD|LINE)  default: DIL", take_type},
    {"--quiet", false, "--quiet", take_quiet},
    {"--auto_pin_type", false, "--auto_pin_type", take_auto_types},
    {"--library", true, "--library file.lib|file.kicad_sym   add the symbol to this library",
     take_library},
    {"--pins", true, "--pins table.csv|-   number,name[,type] on each line", take_pins},
    {"--kicad_version", true, "--kicad_version 6|7|8|9|10   of a new .kicad_sym, default: 6",
     take_kicad_version},
    {"--version", false, "--version", take_nothing},
};

static_assert(std::size(options) <= std::tuple_size_v<decltype(found_options::positions)>);

}  // namespace

const std::string_view version_line = "pinwright " PINWRIGHT_VERSION "\n";

std::span<const option> option_table() { return options; }

int found_options::at(std::string_view word) const {
    for (std::size_t k = 0; k < std::size(options); ++k)
        if (options[k].word == word) return positions[k];
    return 0;
}

found_options find_options(arguments args) {
    found_options found;
    constexpr int unseen = -1;
    found.positions.fill(unseen);
    for_each_compared(args, [&](int i) {
        bool known = false;
        for (std::size_t k = 0; k < std::size(options); ++k) {
            if (!equals_ignore_case(args[i], options[k].word)) continue;
            known = true;
            if (found.positions[k] == unseen) found.positions[k] = i;
        }
        if (!known && i != 0 && found.unknown == 0 && args[i].starts_with("--")) found.unknown = i;
    });
    // A word first met on the invocation name reads as not found, like one
    // never met.
    for (int& position : found.positions)
        if (position == unseen) position = 0;
    return found;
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
        if (!o.help.empty()) text.append(o.help) += '\n';
    text +=
        "\n"
        "examples:\n"
        "pinwright pin1 pin2 pin3 pin4 pin5 pin6\n"
        "pinwright --name my_simple_device --type QUAD pin1 pin2 pin3 pin4 pin5 pin6 pin7 pin8\n"
        "pinwright 3 pin3 2 pin2 1 pin1 4 pin4 5 pin5 6 pin6\n"
        "pinwright --name my_part --library my_parts.kicad_sym pin1 pin2 pin3 pin4\n";
    return text;
}

std::string quoted(std::string_view text) {
    std::string result(1, '"');
    result += text;
    result += '"';
    return result;
}

bool holds_blank(std::string_view text) {
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return true;
    return false;
}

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
            if (position + 1 >= argc) {
                outcome.rejection = rejection("missing value for " + std::string(o.word) +
                                              "... use --help to get options");
                return outcome;
            }
            value = args[static_cast<std::size_t>(position) + 1];
        }
        option_effect effect = o.take(value, settings);
        if (!effect.warning.empty()) outcome.warning = effect.warning;
        if (effect.rejection) {
            outcome.rejection = rejection(std::move(*effect.rejection));
            return outcome;
        }
        settings.start += o.takes_value ? 2 : 1;
    }
    return outcome;
}

}  // namespace pinwright
