#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include "base/failure.h"
#include "pins/pin_list.h"

namespace pinwright {

// Reads the pins of --pins FILE ("-" for `in`): a vendor's pin file,
// known by its content (an STMicroelectronics MCU pin file, or a Microchip
// device file, of which `package` picks the package), else a table, read
// `by_function` as read_pin_table() reads it.
std::optional<failure> read_pin_file(std::FILE* in, std::string_view path, bool by_function,
                                     std::optional<std::string_view> package, pin_list& list);

}  // namespace pinwright
