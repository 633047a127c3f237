#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "cli/run_settings.h"
#include "pins/scanner.h"

namespace pinwright {

// What an option's value did to the run: nothing, a warning to show, or a
// rejection that ends it.
struct option_effect {
    std::string_view warning;
    std::optional<failure> rejection;
};

// One option of the command line. Every part of the program that knows the
// options walks the table of them: the scanner steps over the values of
// those that take one, in table order; the pin list starts after the slots
// the given ones take; their checks run in table order; the help text lists
// their lines in that order.
struct option {
    std::string_view word;
    bool takes_value;
    std::string_view help;  // its line in the help text, empty for none
    // Records the option in the settings; `value` is empty for an option
    // that takes none.
    option_effect (*take)(std::string_view value, run_settings& settings);
    // The words the value may be, for the "{}" of `help`, from the table
    // that knows them; null for a free value.
    std::string (*choices)() = nullptr;
};

std::span<const option> option_table();

// The words of the table's options that take a value, in table order.
valued_options options_with_values();

// Where each option word of the table first stands (0 for nowhere), and the
// first other argument the scan compares that begins with "--".
struct found_options {
    std::array<int, 32> positions{};
    int unknown = 0;

    int at(std::string_view word) const;
};

found_options find_options(arguments args);

// All the options' effect on the run: the last warning, the first rejection.
using options_outcome = option_effect;

// Fills the settings from the options found, option after option in table
// order, each with its checks. Options may stand anywhere; start counts the
// argument slots they take, not where they are.
options_outcome read_options(arguments args, const found_options& found, run_settings& settings);

// The option's line in the help text.
std::string help_line(const option& o);

// The help text, from its fixed lines and the table's.
std::string help_text();

extern const std::string_view version_line;

}  // namespace pinwright
