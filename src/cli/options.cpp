#include "cli/options.h"

#include <iterator>

namespace pinwright {

const std::string_view help_text =
    "pinwright\n"
    "Version: 1.1 - (05.05.2009)\n"
    "\n"
    "usage: pinwright <options> <pin_number> pin_name <pin_number> pin_name...\n"
    "\n"
    "options:\n"
    "--name name_of_the_device   default: output\n"
    "--type (DIL|QUAD|LINE)  default: DIL\n"
    "--quiet\n"
    "--auto_pin_type\n"
    "\n"
    "examples:\n"
    "pinwright pin1 pin2 pin3 pin4 pin5 pin6\n"
    "pinwright --name my_simple_device --type QUAD pin1 pin2 pin3 pin4 pin5 pin6 pin7 pin8\n"
    "pinwright 3 pin3 2 pin2 1 pin1 4 pin4 5 pin5 6 pin6\n";

namespace {

std::string missing_value(std::string_view option) {
    return "missing value for " + std::string(option) + "... use --help to get options";
}

}  // namespace

option_positions find_options(arguments args) {
    static constexpr std::string_view words[] = {"--help", "--quiet", "--auto_pin_type", "--name",
                                                 "--type"};
    int at[std::size(words)];
    match_each(words, args, at);
    return {at[0], at[1], at[2], at[3], at[4]};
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
        if (settings.name.empty() || holds_blank(settings.name)) {
            outcome.rejection = "Device name cannot be empty or contain white space: \"" +
                                std::string(settings.name) + "\"";
            return outcome;
        }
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
    return outcome;
}

}  // namespace pinwright
