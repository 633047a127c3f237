// All pins in one row under the body, pointing up into it, numbered left to
// right. The fields move out of the way: reference to the right, name above.
#include "symbol/geometry.h"
#include "symbol/klc.h"

namespace pinwright {

namespace {

raw_size size(std::int64_t n, std::int64_t x) { return {100 * n, 50 * x + 100}; }

field_positions fields(const body_geometry& body) {
    return {{body.body_width / 2 + 120, 0}, {0, body.body_height / 2 + 60}, 'H'};
}

void place_pin(const body_geometry& body, std::int64_t i, pin_placement& at) {
    const std::int64_t n = body.pins;
    at = {coord(100 * i - 50 * n - 50), -body.body_height / 2 - body.pin_length, 'U'};
}

void arrange(symbol& sym, const symbol_request&, unit_drawer& drawer) {
    unit_plan plan;
    for (std::uint32_t i = 0; i < sym.pins.size(); ++i) plan.rows[bottom_edge].push_back(i);
    drawer.draw(sym, plan);
}

}  // namespace

const layout_rules line_layout = {size, fields, place_pin, arrange, name_characters};

}  // namespace pinwright
