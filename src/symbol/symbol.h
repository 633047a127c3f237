#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "run_settings.h"
#include "symbol/geometry.h"

namespace pinwright {

struct symbol_pin {
    std::string_view name;
    std::int32_t number = 0;
    pin_placement at;
    char type = 'P';
};

// One finished symbol: everything the library file says, already computed.
struct symbol {
    std::string_view name;
    std::int32_t d = 0;
    std::int32_t body_width = 0;
    std::int32_t body_height = 0;
    field_positions fields;
    std::vector<symbol_pin> pins;
};

// Lays out pins 1..settings.pins named by `pin_names` in the layout of
// settings.type. Nothing when the symbol would not fit the format's
// coordinates.
std::optional<symbol> build_symbol(const run_settings& settings,
                                   std::span<const std::string_view> pin_names);

}  // namespace pinwright
