#include "cli/options.h"

#include <iterator>

namespace pinwright {

const std::string_view version_line = "pinwright " PINWRIGHT_VERSION "\n";

const std::string_view help_text =
    "pinwright\n"
    "Version: " PINWRIGHT_VERSION
    "\n"
    "\n"
    "usage: pinwright <options> <pin_number> pin_name <pin_number> pin_name...\n"
    "\n"
    "options:\n"
    "--name name_of_the_device   default: output\n"
    "--type (DIL|QUAD|LINE)  default: DIL\n"
    "--quiet\n"
    "--auto_pin_type\n"
    "--library file.lib|file.kicad_sym   add the symbol to this library\n"
    "--pins table.csv|-   number,name[,type] on each line\n"
    "--version\n"
    "\n"
    "examples:\n"
    "pinwright pin1 pin2 pin3 pin4 pin5 pin6\n"
    "pinwright --name my_simple_device --type QUAD pin1 pin2 pin3 pin4 pin5 pin6 pin7 pin8\n"
    "pinwright 3 pin3 2 pin2 1 pin1 4 pin4 5 pin5 6 pin6\n"
    "pinwright --name my_part --library my_parts.kicad_sym pin1 pin2 pin3 pin4\n";

namespace {

std::string missing_value(std::string_view option) {
    return "missing value for " + std::string(option) + "... use --help to get options";
}

// Both formats hold the device name in a quoted field, and the legacy one
// reads a leading "~" on it as "value hidden", naming another symbol.
std::optional<std::string> check_device_name(std::string_view name) {
    if (name.empty() || holds_blank(name))
        return "Device name cannot be empty or contain white space: " + quoted(name);
    if (name.front() == '~') return "Device name cannot begin with \"~\": " + quoted(name);
    if (name.find('"') != std::string_view::npos)
        return "Device name cannot contain a double quote: " + quoted(name);
    return std::nullopt;
}

bool ends_with_ignore_case(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equals_ignore_case(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

option_positions find_options(arguments args) {
    static constexpr std::string_view words[] = {"--help",          "--version", "--quiet",
                                                 "--auto_pin_type", "--name",    "--type",
                                                 "--library",       "--pins"};
    int at[std::size(words)];
    match_each(words, args, at);
    return {at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7]};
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

options_outcome read_options(arguments args, const option_positions& found,
                             run_settings& settings) {
    const int argc = static_cast<int>(args.size());
    options_outcome outcome;

    settings.start = 1;
    settings.auto_types = found.auto_pin_type != 0;
    settings.quiet = found.quiet != 0;
    settings.start += settings.auto_types + settings.quiet;

    if (const int k = found.name) {
        if (k + 1 >= argc) {
            outcome.rejection = missing_value("--name");
            return outcome;
        }
        settings.name = args[k + 1];
        if ((outcome.rejection = check_device_name(settings.name))) return outcome;
        settings.start += 2;
    }
    settings.libname = std::string(settings.name) + ".lib";

    if (const int k = found.type) {
        if (k + 1 >= argc) {
            outcome.rejection = missing_value("--type");
            return outcome;
        }
        std::string_view keyword = args[k + 1];
        if (equals_ignore_case(keyword, "DIL")) {
            settings.type = symbol_layout::DIL;
        } else if (equals_ignore_case(keyword, "QUAD")) {
            settings.type = symbol_layout::QUAD;
        } else if (equals_ignore_case(keyword, "LINE")) {
            settings.type = symbol_layout::LINE;
        } else {
            settings.type = symbol_layout::DIL;
            outcome.warning = "Warning: unknown --type. setting DIL as default";
        }
        settings.start += 2;
    }

    if (const int k = found.library) {
        if (k + 1 >= argc) {
            outcome.rejection = missing_value("--library");
            return outcome;
        }
        const std::string_view path = args[k + 1];
        if (ends_with_ignore_case(path, ".kicad_sym")) {
            settings.format = library_format::kicad6;
        } else if (ends_with_ignore_case(path, ".lib")) {
            settings.format = library_format::legacy;
        } else {
            outcome.rejection = "Library must end in .lib or .kicad_sym: " + quoted(path);
            return outcome;
        }
        settings.libname = path;
        settings.add_to_library = true;
        settings.start += 2;
    }

    if (const int k = found.pins) {
        if (k + 1 >= argc) {
            outcome.rejection = missing_value("--pins");
            return outcome;
        }
        settings.pin_table = args[k + 1];
        settings.start += 2;
    }
    return outcome;
}

}  // namespace pinwright
