#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/pin_list.h"
#include "run_settings.h"

namespace pinwright {

struct table_failure {
    // The table could not be read at all; `message` is the system's reason.
    // Otherwise it is the line that rejects what the table says.
    bool unreadable = false;
    std::string message;
};

// Reads the pin table settings.pin_table names ("-" for `in`) into `pins`,
// which then holds the table's bytes, the names by pin number and the types
// the table gives. Sets pins, numbered and max_name_strlen as the numbered
// command line of the same number/name pairs would.
std::optional<table_failure> read_pin_table(std::FILE* in, run_settings& settings, pin_list& pins);

// The same for a table already in pins.table; `file` names it in messages.
std::optional<std::string> parse_pin_table(std::string_view file, run_settings& settings,
                                           pin_list& pins);

}  // namespace pinwright
