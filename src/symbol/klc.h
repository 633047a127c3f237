#pragma once

// The geometry of KiCad's Library Conventions (KLC S3, S4): every connection
// point on the 100-mil grid, one pin length, 50-mil text, a filled body with
// a 10-mil outline centred on the origin and just large enough to keep the
// pin names clear of each other, of the edges and of the corners.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "symbol/geometry.h"
#include "symbol/symbol.h"

namespace pinwright {

enum edge : std::uint8_t { left_edge, right_edge, top_edge, bottom_edge };

// A place on an edge that stays empty.
inline constexpr std::uint32_t gap = 0xFFFFFFFFu;

// Where one unit's pins go, as indices into the symbol's pins. Left and right
// rows run top to bottom, top and bottom rows left to right.
struct unit_plan {
    std::array<std::vector<std::uint32_t>, 4> rows;
    // A pin drawn at the point of an earlier one of its row: {pin, that one}.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stacked;
    // Hidden pins in a row just inside the bottom edge, off every other pin.
    std::vector<std::uint32_t> inside;
    bool square = false;
};

// Draws the units of the geometry one by one as a layout arranges them, so
// that only one unit's plan is kept at a time: its body, its pins' places,
// and the extremes of the pins that the fields keep clear of.
struct unit_drawer {
    const symbol_request& request;
    std::int64_t (*name_width)(std::string_view name);
    std::int64_t length;                       // of every pin
    std::int64_t top = 0;                      // the tallest body's half height
    std::optional<std::int32_t> leftmost_top;  // x of the leftmost pin on a top edge
    std::optional<std::int32_t> rightmost_bottom;
    bool refused = false;

    // Draws the next unit; false, with `refused` set, when a coordinate
    // would go beyond what KiCad holds.
    bool draw(symbol& sym, const unit_plan& plan);
};

// How long the counting rule makes a name, in characters: UTF-8 characters,
// with the command line's overbar marker "~" counting nothing.
std::int64_t name_characters(std::string_view name);

// How long KiCad shows a name, in characters: "~{RESET}" as "RESET", a lone
// "~" as nothing.
std::int64_t shown_characters(std::string_view name);

// The symbol the request asks for in this geometry, its pins arranged by the
// layout, or the refusal when a coordinate would go beyond what KiCad holds.
std::optional<failure> draw_klc(const symbol_request& request, const layout_rules& rules,
                                symbol& result);

}  // namespace pinwright
