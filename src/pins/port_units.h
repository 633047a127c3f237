#pragma once

#include <optional>

#include "base/failure.h"
#include "pins/pin_list.h"

namespace pinwright {

// Splits a pin list of one unit into a unit for each port's pins (PA, PB,
// ... P0, PIO0, as symbol/pin_groups.h groups names), in the order the
// ports first appear, and a last unit, "other", of every other pin, as
// KiCad's librarians split their largest parts. A list without a port stays
// one unit. A rejection when the ports are more than the units a symbol
// can number.
std::optional<failure> split_by_port(pin_list& list);

}  // namespace pinwright
