// Dual in line: pins down the left edge, then up the right edge, so the
// numbers run counter-clockwise as on the package.
#include "symbol/geometry.h"
#include "symbol/klc.h"

namespace pinwright {

namespace {

raw_size size(std::int64_t n, std::int64_t x) { return {100 * x + 260, 50 * n}; }

field_positions fields(const body_geometry& body) {
    // Both reference coordinates follow the width, so on a wide, short body
    // the reference stands well above the top edge.
    const std::int32_t half = body.body_width / 2;
    return {{-half + 60, half + 60}, {0, 0}, 'V'};
}

void place_pin(const body_geometry& body, std::int64_t i, pin_placement& at) {
    const std::int64_t n = body.pins;
    const std::int64_t half = n / 2;
    // An odd count gives the right edge the extra pin and puts every pin
    // 25 off the 50 grid.
    if (i <= half)
        at = {-body.pin_offset, coord(25 * n - 100 * i + 50), 'R'};
    else
        at = {body.pin_offset, coord(100 * (i - half) - 25 * n - 50), 'L'};
}

// Down the left edge, then up the right one, which takes the extra pin of an
// odd count.
void arrange(symbol& sym, const symbol_request&, unit_drawer& drawer) {
    const std::uint32_t n = static_cast<std::uint32_t>(sym.pins.size());
    unit_plan plan;
    for (std::uint32_t i = 0; i < n / 2; ++i) plan.rows[left_edge].push_back(i);
    for (std::uint32_t i = n; i > n / 2; --i) plan.rows[right_edge].push_back(i - 1);
    drawer.draw(sym, plan);
}

}  // namespace

const layout_rules dil_layout = {size, fields, place_pin, arrange, name_characters};

}  // namespace pinwright
