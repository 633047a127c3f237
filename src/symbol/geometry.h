#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/failure.h"

namespace pinwright {

struct symbol;
struct symbol_request;
struct unit_drawer;

// The values match the numbers the help text and users know the layouts by.
enum class symbol_layout { DIL = 0, QUAD = 1, LINE = 2, BLOCK = 3 };

// Library units (mils), origin at the body centre, y upward.
struct point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Orientation is the direction the pin runs from its connection point:
// 'R', 'L', 'U' or 'D'.
struct pin_placement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    char orientation = 'R';
};

struct field_positions {
    point reference;
    point name;
    char name_orientation = 'V';  // 'V' vertical or 'H' horizontal text
};

// The sized body every layout places its fields and pins around.
struct body_geometry {
    std::int32_t pins = 0;
    std::int32_t pin_length = 0;
    std::int32_t body_width = 0;
    std::int32_t body_height = 0;
    std::int32_t pin_offset = 0;  // centre to the connection point of a side pin
};

// Body size before rounding; wide enough that no pin count or name length
// can overflow it.
struct raw_size {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// What each layout answers. Placement arithmetic runs in 64 bits; the body
// is only accepted when every coordinate it leads to fits in 32.
// place_pin fills `at` for pin i (1..pins) instead of returning it: GCC
// returns this small struct through a stack round trip that stalls, and it
// runs once for every pin.
// `arrange` puts the pins on the edges of the --klc geometry (klc.h), unit
// by unit, handing each unit's plan to `drawer` as soon as it is made and
// stopping when that refuses it; a layout without `place_pin` only has
// that geometry.
struct layout_rules {
    raw_size (*size)(std::int64_t pins, std::int64_t max_name_strlen);
    field_positions (*fields)(const body_geometry& body);
    void (*place_pin)(const body_geometry& body, std::int64_t i, pin_placement& at);
    void (*arrange)(symbol& sym, const symbol_request& request, unit_drawer& drawer);
    // How many characters wide a pin name is drawn, in that geometry.
    std::int64_t (*name_width)(std::string_view name);
};

extern const layout_rules dil_layout;
extern const layout_rules quad_layout;
extern const layout_rules line_layout;
extern const layout_rules block_layout;

// The layouts by the word the command line names them with, in the order
// the help text lists them. A new layout is its own file and one row here.
struct layout_entry {
    std::string_view word;
    symbol_layout layout;
    const layout_rules* rules;
};

std::span<const layout_entry> layout_table();

const layout_rules& rules_for(symbol_layout layout);

std::int32_t pin_length(std::int64_t pins);

// Rounds up to the next multiple of 200; multiples stay as they are.
std::int64_t round_up_200(std::int64_t value);

// Sizes the body, or nothing when a coordinate of the symbol would lie
// beyond what KiCad reads back unchanged (5,978,290 mils either way).
std::optional<body_geometry> size_body(symbol_layout layout, std::int64_t pins,
                                       std::int64_t max_name_strlen);

// How far KiCad reads a coordinate back unchanged, in either format, in
// mils either way: it silently moves anything beyond to the edge.
inline constexpr std::int64_t kicad_reach = 5978290;

// The refusal of a symbol with a coordinate beyond kicad_reach.
failure beyond_reach();

// Narrows a value that size_body() has already bounded.
inline std::int32_t coord(std::int64_t value) { return static_cast<std::int32_t>(value); }

}  // namespace pinwright
