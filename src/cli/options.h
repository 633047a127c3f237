#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/scanner.h"
#include "run_settings.h"

namespace pinwright {

extern const std::string_view help_text;
extern const std::string_view version_line;

// Where each option word first stands, 0 for nowhere.
struct option_positions {
    int help = 0;
    int version = 0;
    int quiet = 0;
    int auto_pin_type = 0;
    int name = 0;
    int type = 0;
    int library = 0;
    int pins = 0;
};

// One walk of the arguments for every option word.
option_positions find_options(arguments args);

struct options_outcome {
    std::string_view warning;              // one line to show, or empty
    std::optional<std::string> rejection;  // set when the run must stop
};

// Fills quiet, auto_types, name, type, the library (libname, format,
// add_to_library), pin_table and start. Options may stand
// anywhere; start counts the argument slots they take, not where they are.
options_outcome read_options(arguments args, const option_positions& found, run_settings& settings);

// The library format splits its lines at these bytes and cannot escape them.
bool holds_blank(std::string_view text);

// `text` in double quotes, as every message shows a name or a value.
std::string quoted(std::string_view text);

}  // namespace pinwright
