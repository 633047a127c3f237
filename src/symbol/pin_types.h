#pragma once

#include <string_view>

namespace pinwright {

// Electrical type letter of a pin line: 'P' passive, 'U' unspecified,
// 'W' power input, 'w' power output, 'B' bidirectional. Without auto_types
// every pin is passive; with it, a few supply and signal names are known by
// their whole name, ignoring ASCII case.
char classify_pin(std::string_view pin_name, bool auto_types);

}  // namespace pinwright
