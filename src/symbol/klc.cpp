#include "symbol/klc.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "base/memory.h"
#include "symbol/overbar.h"
#include "symbol/pin_types.h"

namespace pinwright {

namespace {

constexpr std::int64_t grid = 100;
constexpr std::int64_t text = 50;
constexpr std::int64_t name_offset = 20;
// The reference stands this far above the body's top edge.
constexpr std::int64_t reference_rise = 125;

std::int64_t code_points(std::string_view text_bytes) {
    std::int64_t count = 0;
    for (char c : text_bytes)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// S4.1: longer numbers need longer pins to stay clear of the body.
std::int32_t pin_length_for(const symbol& sym) {
    std::int64_t longest = 0;
    // Four characters ask for the longest pins: the rest need not be read.
    for (const pin_request& pin : sym.requested) {
        longest = std::max(longest, code_points(pin.number));
        if (longest >= 4) break;
    }
    if (longest <= 2) return 100;
    if (longest == 3) return 150;
    return 200;
}

// How far the names of a row reach into the body from its edge; 0 for a row
// that shows none.
using width_rule = std::int64_t (*)(std::string_view name);

std::int64_t name_depth(const symbol& sym, const std::vector<std::uint32_t>& row,
                        width_rule width) {
    // A copy the calls of `width` cannot be taken to change, so that it is
    // not read again for every pin.
    const std::span<const pin_request> pins = sym.requested;
    std::int64_t longest = 0;
    for (const std::uint32_t i : row) {
        if (i == gap) continue;
        // No name is wider than its bytes: one that is no longer than the
        // widest so far is not measured.
        if (static_cast<std::int64_t>(pins[i].name.size()) > longest)
            longest = std::max(longest, width(pins[i].name));
    }
    return longest == 0 ? 0 : name_offset + text * longest;
}

std::int64_t half_up(std::int64_t value) { return (value + 1) / 2; }

// The smallest half side at least `least` that puts a pin of this length on
// the grid.
std::int64_t on_grid(std::int64_t least, std::int64_t length) {
    return (least + length + grid - 1) / grid * grid - length;
}

// Slot j of a row of n places: a row is centred, and an even one sits half a
// step above (or left of) the centre, so every slot is on the grid.
std::int64_t from_top(std::size_t n, std::size_t j) {
    return grid * static_cast<std::int64_t>(n / 2) - grid * static_cast<std::int64_t>(j);
}

// Where the names of a top or bottom row stand across the body: from the
// left side of the leftmost named pin's text to the right side of the
// rightmost's. Empty (first > last) for a row that shows no name.
struct names_across {
    std::int64_t first = 1;
    std::int64_t last = 0;
};

names_across named_span(const symbol& sym, const std::vector<std::uint32_t>& row,
                        width_rule width) {
    // Only the outermost named pins count: each end is searched up to its
    // own, not every name of a long row measured.
    const auto named = [&](std::size_t j) {
        return row[j] != gap && width(sym.requested[row[j]].name) != 0;
    };
    std::size_t first = 0, last = row.size();
    while (first < last && !named(first)) ++first;
    if (first == last) return {};
    while (!named(last - 1)) --last;
    return {-from_top(row.size(), first) - text / 2, -from_top(row.size(), last - 1) + text / 2};
}

struct unit_frame {
    std::int64_t half_width = 0;
    std::int64_t half_height = 0;
};

std::optional<unit_frame> size_unit(const unit_plan& plan, const symbol& sym, std::int64_t length,
                                    width_rule width) {
    std::array<std::int64_t, 4> depth{};
    for (std::size_t e = 0; e < 4; ++e) depth[e] = name_depth(sym, plan.rows[e], width);

    std::int64_t half_width = half_up(depth[left_edge] + depth[right_edge] + grid);
    for (const edge e : {top_edge, bottom_edge}) {
        const std::size_t n = plan.rows[e].size();
        if (n != 0) half_width = std::max(half_width, from_top(n, 0) + grid);
    }
    if (!plan.inside.empty()) {
        const std::int64_t shift = length % grid;
        const std::int64_t row = grid * static_cast<std::int64_t>(plan.inside.size() - 1);
        half_width = std::max(half_width, half_up(row + 2 * grid + shift));
    }
    half_width = on_grid(half_width, length);

    // A side row's end pins keep 100 from the corners; where the side's names
    // reach across under the names coming down from the top (or up from the
    // bottom) edge, the row keeps clear of those too, with half a text
    // height between.
    const std::array<names_across, 2> across = {named_span(sym, plan.rows[top_edge], width),
                                                named_span(sym, plan.rows[bottom_edge], width)};
    const auto clearance = [&](edge side, std::size_t k) {
        const names_across& names = across[k];
        const std::int64_t depth_across = depth[k == 0 ? top_edge : bottom_edge];
        if (names.first > names.last || depth[side] == 0) return grid;
        const bool under = side == left_edge ? -half_width + depth[side] + text / 2 > names.first
                                             : half_width - depth[side] - text / 2 < names.last;
        return under ? std::max(grid, depth_across + text) : grid;
    };
    std::int64_t half_height = half_up(depth[top_edge] + depth[bottom_edge] + grid);
    for (const edge e : {left_edge, right_edge}) {
        const std::size_t n = plan.rows[e].size();
        if (n == 0) continue;
        half_height = std::max(
            {half_height, from_top(n, 0) + clearance(e, 0), -from_top(n, n - 1) + clearance(e, 1)});
    }
    unit_frame frame{half_width, on_grid(half_height, length)};
    if (plan.square)
        frame.half_width = frame.half_height = std::max(frame.half_width, frame.half_height);
    if (std::max(frame.half_width, frame.half_height) + std::max(length, reference_rise) >
        kicad_reach)
        return std::nullopt;
    return frame;
}

bool is_pin(std::uint32_t slot) { return slot != gap; }

void place(symbol_pin& pin, std::int64_t x, std::int64_t y, char orientation) {
    pin.at = {coord(x), coord(y)};
    pin.orientation = orientation;
}

// Places the pins of a row slot by slot, `at` giving a slot's place by its
// from_top(): only that one coordinate changes along a row. The pins are
// reached from their first, which the stores of their letters would
// otherwise make the vector read again for every pin.
template <class Place>
void place_row(const std::vector<std::uint32_t>& row, symbol_pin* pins, Place at) {
    std::int64_t along = from_top(row.size(), 0);
    for (const std::uint32_t i : row) {
        if (i != gap) at(pins[i], along);
        along -= grid;
    }
}

void place_rows(const unit_plan& plan, const unit_frame& frame, std::int64_t length, symbol& sym) {
    const std::int64_t side_x = frame.half_width + length;
    const std::int64_t edge_y = frame.half_height + length;
    symbol_pin* const pins = sym.pins.data();
    place_row(plan.rows[left_edge], pins,
              [=](symbol_pin& pin, std::int64_t along) { place(pin, -side_x, along, 'R'); });
    place_row(plan.rows[right_edge], pins,
              [=](symbol_pin& pin, std::int64_t along) { place(pin, side_x, along, 'L'); });
    place_row(plan.rows[top_edge], pins,
              [=](symbol_pin& pin, std::int64_t along) { place(pin, -along, edge_y, 'D'); });
    place_row(plan.rows[bottom_edge], pins,
              [=](symbol_pin& pin, std::int64_t along) { place(pin, -along, -edge_y, 'U'); });
    for (const auto& [pin, leader] : plan.stacked) {
        sym.pins[pin].at = sym.pins[leader].at;
        sym.pins[pin].orientation = sym.pins[leader].orientation;
    }
    // The body's edges lie half a grid step off it when the pins are 150
    // long; the row then starts that much farther in.
    const std::int64_t shift = length % grid;
    const std::int64_t first_x = -frame.half_width + grid + shift;
    const std::int64_t y = -frame.half_height + grid - shift;
    for (std::size_t j = 0; j < plan.inside.size(); ++j)
        place(sym.pins[plan.inside[j]], first_x + grid * static_cast<std::int64_t>(j), y, 'U');
}

symbol_field field_at(std::int64_t x, std::int64_t y, char justify, bool visible) {
    symbol_field field;
    field.at = {coord(x), coord(y)};
    field.size = static_cast<std::int32_t>(text);
    field.justify = justify;
    field.visible = visible;
    return field;
}

// Reference and value above the body, the footprint below it; each moves
// aside to the pins standing on that edge. KiCad keeps one set of fields,
// with the first unit, and draws it with every unit, so it keeps clear of
// the tallest body and of the top and bottom pins of all.
void place_fields(const unit_drawer& units, symbol& sym) {
    const std::optional<std::int32_t> leftmost_top = units.leftmost_top;
    const std::optional<std::int32_t> rightmost_bottom = units.rightmost_bottom;
    const std::int64_t top = units.top;
    const std::int64_t x = leftmost_top ? *leftmost_top - grid : 0;
    const char justify = leftmost_top ? 'R' : 'C';
    sym.reference = field_at(x, top + reference_rise, justify, true);
    sym.value = field_at(x, top + text, justify, true);
    sym.value.text = sym.name;
    sym.footprint = rightmost_bottom ? field_at(*rightmost_bottom + text, -top - text, 'L', false)
                                     : field_at(0, -top - text, 'C', false);
    sym.datasheet = field_at(0, 0, 'C', false);
}

}  // namespace

bool unit_drawer::draw(symbol& sym, const unit_plan& plan) {
    const std::optional<unit_frame> frame = size_unit(plan, sym, length, name_width);
    if (!frame) {
        refused = true;
        return false;
    }
    place_rows(plan, *frame, length, sym);
    const std::int32_t w = coord(frame->half_width), h = coord(frame->half_height);
    const std::size_t k = sym.units.size();
    const std::string_view name = k < request.unit_names.size() ? request.unit_names[k] : "";
    sym.units.push_back({{{-w, -h}, {w, h}}, name});
    top = std::max(top, frame->half_height);
    // x grows along a top or bottom row, so its leftmost pin is its first
    // and its rightmost its last.
    const std::vector<std::uint32_t>& top_row = plan.rows[top_edge];
    const std::vector<std::uint32_t>& bottom_row = plan.rows[bottom_edge];
    const auto leftmost = std::find_if(top_row.begin(), top_row.end(), is_pin);
    if (leftmost != top_row.end()) {
        const std::int32_t x = sym.pins[*leftmost].at.x;
        leftmost_top = std::min(leftmost_top.value_or(x), x);
    }
    const auto rightmost = std::find_if(bottom_row.rbegin(), bottom_row.rend(), is_pin);
    if (rightmost != bottom_row.rend()) {
        const std::int32_t x = sym.pins[*rightmost].at.x;
        rightmost_bottom = std::max(rightmost_bottom.value_or(x), x);
    }
    return true;
}

std::int64_t name_characters(std::string_view name) {
    return code_points(name) - static_cast<std::int64_t>(std::count(name.begin(), name.end(), '~'));
}

std::int64_t shown_characters(std::string_view name) {
    std::int64_t count = 0;
    for_each_shown_byte(name, [&](char c) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    });
    return count;
}

std::optional<failure> draw_klc(const symbol_request& request, const layout_rules& rules,
                                symbol& result) {
    result = {};
    result.name = request.name;
    result.pin_name_offset = static_cast<std::int32_t>(name_offset);
    result.outline_width = 10;
    result.filled = true;
    result.requested = request.pins;
    reserve_large(result.pins, request.pins.size());
    // Each pin made whole at once, not made plain first and then amended.
    for (const pin_request& given : request.pins) {
        const char type =
            given.type != 0 ? given.type : classify_pin(given.name, request.auto_types);
        result.pins.push_back({{}, 'R', type, !given.hidden});
    }

    result.pin_length = pin_length_for(result);
    result.units.reserve(std::max<std::size_t>(1, request.unit_names.size()));
    unit_drawer units{request, rules.name_width, result.pin_length, 0, {}, {}, false};
    rules.arrange(result, request, units);
    if (units.refused) return beyond_reach();
    place_fields(units, result);
    return std::nullopt;
}

}  // namespace pinwright
