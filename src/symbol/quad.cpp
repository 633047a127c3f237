// Square body with pins on all four edges, counter-clockwise from the top of
// the left edge: down the left, along the bottom, up the right, back along
// the top.
#include "symbol/geometry.h"
#include "symbol/klc.h"

namespace pinwright {

namespace {

raw_size size(std::int64_t n, std::int64_t x) {
    // An edge holds about n / 4 pins 100 apart, hence 25 * n; 100 * x allows 50 a character for
    // two names facing each other. With n = 8 and x = 4 the side is 400 + 200 + 200 = 800.
    const std::int64_t side = 100 * x + 25 * n + 200;
    return {side, side};
}

field_positions fields(const body_geometry& body) {
    const std::int32_t half = body.body_width / 2;
    return {{-half + 60, half + 60}, {0, 0}, 'H'};
}

void place_pin(const body_geometry& body, std::int64_t i, pin_placement& at) {
    const std::int64_t n = body.pins;
    const std::int64_t q = n / 4;
    const std::int64_t h = n / 2;
    const std::int64_t t = (3 * n) / 4;
    const std::int64_t e = (100 * n) / 8;
    const std::int32_t po = body.pin_offset;

    // `i` counts from 1. With n = 8, q is 2 and e is 100, so pins 1 and 2 stand at y = 50 and -50.
    if (i <= q)
        at = {-po, coord(e - 100 * i + 50), 'R'};
    else if (i <= h)
        at = {coord(100 * (i - q) - e - 50), -po, 'U'};
    else if (i <= t)
        at = {po, coord(-e + 100 * (i - h) - 50), 'L'};
    else
        at = {coord(e - 100 * (i - t) + 50), po, 'D'};
}

void arrange(symbol& sym, const symbol_request&, unit_drawer& drawer) {
    const std::uint32_t n = static_cast<std::uint32_t>(sym.pins.size());
    const std::uint32_t q = n / 4, h = n / 2, t = (3 * n) / 4;
    unit_plan plan;
    plan.square = true;
    for (std::uint32_t i = 0; i < q; ++i) plan.rows[left_edge].push_back(i);
    for (std::uint32_t i = q; i < h; ++i) plan.rows[bottom_edge].push_back(i);
    // Pins count upwards on this edge but its row runs top to bottom, so it is filled backwards:
    // 5, 4 for n = 8. `i` stays one above the index, as an unsigned count cannot go below an `h`
    // of 0.
    for (std::uint32_t i = t; i > h; --i) plan.rows[right_edge].push_back(i - 1);
    for (std::uint32_t i = n; i > t; --i) plan.rows[top_edge].push_back(i - 1);
    drawer.draw(sym, plan);
}

}  // namespace

const layout_rules quad_layout = {size, fields, place_pin, arrange, name_characters};

}  // namespace pinwright
