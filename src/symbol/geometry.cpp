#include "symbol/geometry.h"

#include <algorithm>
#include <limits>

namespace pinwright {

namespace {

constexpr layout_entry layouts[] = {
    {"DIL", symbol_layout::DIL, &dil_layout},
    {"QUAD", symbol_layout::QUAD, &quad_layout},
    {"LINE", symbol_layout::LINE, &line_layout},
    {"BLOCK", symbol_layout::BLOCK, &block_layout},
};

}  // namespace

std::span<const layout_entry> layout_table() { return layouts; }

const layout_rules& rules_for(symbol_layout layout) {
    for (const layout_entry& entry : layouts)
        if (entry.layout == layout) return *entry.rules;
    return dil_layout;
}

std::int32_t pin_length(std::int64_t pins) {
    if (pins < 10) return 300;
    if (pins < 100) return 350;
    return 400;
}

std::int64_t round_up_200(std::int64_t value) {
    const std::int64_t r = value % 200;
    return r == 0 ? value : value - r + 200;
}

failure beyond_reach() {
    return rejection("Symbol too large: its coordinates would not fit the library format");
}

std::optional<body_geometry> size_body(symbol_layout layout, std::int64_t pins,
                                       std::int64_t max_name_strlen) {
    // Every layout keeps its fields and pins within half the larger body side
    // plus the pin length (the fields stand at most 120 beyond the body, which
    // is less than any pin length), so bounding that bounds every coordinate.
    // Larger inputs are refused before their sizes could overflow.
    constexpr std::int64_t most = std::numeric_limits<std::int32_t>::max();
    const layout_rules& rules = rules_for(layout);
    // BLOCK has only the --klc geometry, which sizes its bodies itself.
    if (rules.size == nullptr) return std::nullopt;
    if (pins < 1 || pins > most || max_name_strlen > most) return std::nullopt;

    const raw_size raw = rules.size(pins, max_name_strlen);
    const std::int64_t width = round_up_200(raw.width);
    const std::int64_t height = round_up_200(raw.height);
    const std::int64_t length = pin_length(pins);
    if (std::max(width, height) / 2 + length > kicad_reach) return std::nullopt;

    body_geometry body;
    body.pins = coord(pins);
    body.pin_length = coord(length);
    body.body_width = coord(width);
    body.body_height = coord(height);
    body.pin_offset = coord(width / 2 + length);
    return body;
}

}  // namespace pinwright
