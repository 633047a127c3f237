#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/scanner.h"
#include "run_settings.h"

namespace pinwright {

// True when `text` starts the way atoi would read as a nonzero number
// (leading white space, a sign, digits), however long the digit run is.
bool reads_as_nonzero(std::string_view text);

// Reads the pin list from settings.start on, either in order or as
// number/name pairs: sets pins, numbered and max_name_strlen and fills
// `names` with pins 1..pins. Every name is known before anything is written,
// so a bad list never leaves a half-made library. Returns the message (one
// or two lines) when the list is rejected.
std::optional<std::string> read_pin_list(arguments args, run_settings& settings,
                                         std::vector<std::string_view>& names);

}  // namespace pinwright
