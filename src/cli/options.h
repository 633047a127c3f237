#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/scanner.h"
#include "run_settings.h"

namespace pinwright {

extern const std::string_view help_text;

struct options_outcome {
    std::string_view warning;             // one line to show, or empty
    std::optional<std::string> rejection; // set when the run must stop
};

// Fills quiet, auto_types, name, libname, type and start. Options may stand
// anywhere; start counts the argument slots they take, not where they are.
options_outcome read_options(arguments args, run_settings& settings);

// The library format splits its lines at these bytes and cannot escape them.
bool holds_blank(std::string_view text);

}  // namespace pinwright
