#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/scanner.h"
#include "run_settings.h"

namespace pinwright {

// True when `text` starts the way atoi would read as a nonzero number
// (leading white space, a sign, digits), however long the digit run is.
bool reads_as_nonzero(std::string_view text);

// The names of pins 1..n: for a list in order a view of the arguments
// themselves, for a numbered list the name found for each number.
struct pin_names {
    std::span<const std::string_view> in_order;
    std::vector<std::string_view> found;

    std::span<const std::string_view> names() const {
        return found.empty() ? in_order : std::span<const std::string_view>(found);
    }
};

// Reads the pin list from settings.start on, either in order or as
// number/name pairs: sets pins, numbered and max_name_strlen and fills
// `pins`. Every name is known before anything is written, so a bad list
// never leaves a half-made library. Returns the message (one or two lines)
// when the list is rejected.
std::optional<std::string> read_pin_list(arguments args, run_settings& settings, pin_names& pins);

}  // namespace pinwright
