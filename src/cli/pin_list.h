#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/scanner.h"
#include "run_settings.h"

namespace pinwright {

// The refusal of a pin name the library format cannot hold, whichever way
// the pins are given; nothing for a name it can.
std::optional<std::string> check_pin_name(std::string_view name);

// True when `text` starts the way atoi would read as a nonzero number
// (leading white space, a sign, digits), however long the digit run is.
bool reads_as_nonzero(std::string_view text);

// Pins 1..n, as the command line or a table gives them. Names: for a list
// in order a view of the arguments themselves, otherwise the name found
// for each number. Types: those a table gives, 0 where a pin's type comes
// from its name as without a table; empty when every one does.
struct pin_list {
    std::span<const std::string_view> in_order;
    std::vector<std::string_view> found;
    std::vector<char> types;
    std::string table;  // a table's bytes, which its names point into

    std::span<const std::string_view> names() const {
        return found.empty() ? in_order : std::span<const std::string_view>(found);
    }
};

// Reads the pin list from settings.start on, either in order or as
// number/name pairs: sets pins, numbered and max_name_strlen and fills
// `pins`. Every name is known before anything is written, so a bad list
// never leaves a half-made library. Returns the message (one or two lines)
// when the list is rejected.
std::optional<std::string> read_pin_list(arguments args, run_settings& settings, pin_list& pins);

}  // namespace pinwright
