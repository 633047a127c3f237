// Pins grouped by function, as KiCad's librarians draw them: grounds along
// the bottom, positive supplies along the top, inputs on the left, outputs on
// the right, the rest shared between the sides, unconnected pins hidden.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/text.h"
#include "symbol/geometry.h"
#include "symbol/klc.h"
#include "symbol/pin_types.h"

namespace pinwright {

namespace {

constexpr std::array<std::string_view, 12> ground_names = {
    "GND", "AGND", "DGND", "GNDA", "GNDD", "PGND", "VSS", "AVSS", "DVSS", "VSSA", "VEE", "V-",
};

constexpr std::array<std::string_view, 14> supply_names = {
    "VCC",  "VDD",  "VAA",  "VBAT",  "VIN",   "AVCC", "AVDD",
    "DVDD", "DVCC", "VDDA", "VDDIO", "VCCIO", "VBUS", "V+",
};

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
    for (std::string_view known : names)
        if (equals_ignore_case(name, known)) return true;
    return false;
}

// "GND2", "GND_PAD": a known stem and then a digit or "_".
bool has_stem(std::string_view name, std::string_view stem) {
    if (name.size() <= stem.size() || !equals_ignore_case(name.substr(0, stem.size()), stem))
        return false;
    const char next = name[stem.size()];
    return next == '_' || (next >= '0' && next <= '9');
}

bool is_ground(std::string_view name) {
    return is_one_of(name, ground_names) || has_stem(name, "GND") || has_stem(name, "VSS");
}

bool is_supply(std::string_view name) {
    return is_one_of(name, supply_names) || has_stem(name, "VCC") || has_stem(name, "VDD");
}

bool is_unconnected(std::string_view name) {
    return equals_ignore_case(name, "NC") || equals_ignore_case(name, "DNC") ||
           equals_ignore_case(name, "N.C.");
}

bool drives(char type) {
    return type == 'O' || type == 'T' || type == 'C' || type == 'E' || type == 'w';
}

// Where a pin goes by its name and type. Pins on no edge are either shared
// between the sides or, unconnected, hidden inside the body.
enum class place { left, right, top, bottom, shared, inside };

place place_of(const symbol_pin& pin) {
    if (is_ground(pin.name)) return place::bottom;
    if (is_supply(pin.name) || pin.type == 'W') return place::top;
    if (pin.type == 'I') return place::left;
    if (drives(pin.type)) return place::right;
    if (pin.type == 'N') return place::inside;
    return place::shared;
}

// The places a side edge takes: its grouped pins, its shared ones and an
// empty place between the two kinds when it has both.
std::size_t places(std::size_t grouped, std::size_t shared) {
    return grouped + shared + (grouped != 0 && shared != 0 ? 1 : 0);
}

// One side edge's pins before the shared ones are split: those grouped by
// type (rule 3) and the shared ones a table put on it.
struct side_pins {
    std::vector<std::uint32_t> grouped;
    std::vector<std::uint32_t> shared;
};

// The shared pins go to the left and right edges in their order, split
// where the two edges come out nearest in places; the left takes the extra
// one of a tie.
std::size_t left_share(const side_pins& left, const side_pins& right, std::size_t rest) {
    std::size_t best = 0;
    std::size_t best_gap = SIZE_MAX;
    for (std::size_t r = 0; r <= rest; ++r) {
        const std::size_t l = places(left.grouped.size(), left.shared.size() + r);
        const std::size_t o = places(right.grouped.size(), right.shared.size() + rest - r);
        const std::size_t gap_between = l > o ? l - o : o - l;
        if (gap_between <= best_gap) {
            best = r;
            best_gap = gap_between;
        }
    }
    return best;
}

// Repeated supply pins of one name stand at the first one's point (S4.3):
// only that one shows and keeps its type, whatever the table said of it.
void add_stacking(symbol& sym, std::uint32_t i, std::vector<std::uint32_t>& row,
                  std::unordered_map<std::string_view, std::uint32_t>& first, unit_plan& plan) {
    symbol_pin& pin = sym.pins[i];
    if (pin.type == 'W') {
        const auto [at, added] = first.emplace(pin.name, i);
        if (!added) {
            plan.stacked.push_back({i, at->second});
            sym.pins[at->second].visible = true;
            pin.visible = false;
            pin.type = 'P';
            return;
        }
    }
    row.push_back(i);
}

// The pins of two lists in their order, one list after merging.
std::vector<std::uint32_t> merged(const std::vector<std::uint32_t>& a,
                                  std::span<const std::uint32_t> b) {
    std::vector<std::uint32_t> both(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), both.begin());
    return both;
}

// Where one unit's pins have gone so far: the top and bottom rows and the
// inside of the plan, the sides and the pins still to share between them
// here.
struct unit_sort {
    unit_plan& plan;
    side_pins left, right;
    std::vector<std::uint32_t> shared;
    std::unordered_map<std::string_view, std::uint32_t> first_on_top, first_on_bottom;
};

// On a side edge a pin joins the group its type gives.
void onto_side(const symbol& sym, side_pins& side, std::uint32_t i) {
    const char type = sym.pins[i].type;
    (type == 'I' || drives(type) ? side.grouped : side.shared).push_back(i);
}

// Pin i onto the side its table line gives, else where the rules put it.
void sort_pin(symbol& sym, const pin_request& given, std::uint32_t i, unit_sort& sort) {
    symbol_pin& pin = sym.pins[i];
    unit_plan& plan = sort.plan;
    // S4.6: a pin the datasheet leaves unconnected takes no net.
    if (given.type == 0 && is_unconnected(pin.name)) pin.type = 'N';
    switch (given.side) {
        case 'L':
            return onto_side(sym, sort.left, i);
        case 'R':
            return onto_side(sym, sort.right, i);
        case 'T':
            return add_stacking(sym, i, plan.rows[top_edge], sort.first_on_top, plan);
        case 'B':
            return add_stacking(sym, i, plan.rows[bottom_edge], sort.first_on_bottom, plan);
    }
    switch (place_of(pin)) {
        case place::bottom:
            return add_stacking(sym, i, plan.rows[bottom_edge], sort.first_on_bottom, plan);
        case place::top:
            return add_stacking(sym, i, plan.rows[top_edge], sort.first_on_top, plan);
        case place::left:
            return sort.left.grouped.push_back(i);
        case place::right:
            return sort.right.grouped.push_back(i);
        case place::inside:
            pin.visible = false;
            return plan.inside.push_back(i);
        case place::shared:
            return sort.shared.push_back(i);
    }
}

// A side's row: its grouped pins, a gap, then the rest in number order
// with the shared pins it takes.
void fill_side(std::vector<std::uint32_t>& row, const side_pins& side,
               std::span<const std::uint32_t> taken) {
    row = side.grouped;
    const std::vector<std::uint32_t> others = merged(side.shared, taken);
    if (!row.empty() && !others.empty()) row.push_back(gap);
    row.insert(row.end(), others.begin(), others.end());
}

// One unit's pins, in their order, onto its edges: a side the table gives
// wins over the rules, and on the left and right edges the pin joins the
// group its type gives.
void arrange_unit(symbol& sym, const symbol_request& request, std::span<const std::uint32_t> pins,
                  unit_plan& plan) {
    unit_sort sort{plan, {}, {}, {}, {}, {}};
    for (const std::uint32_t i : pins) sort_pin(sym, request.pins[i], i, sort);
    const std::size_t to_left = left_share(sort.left, sort.right, sort.shared.size());
    const std::span<const std::uint32_t> rest(sort.shared);
    fill_side(plan.rows[left_edge], sort.left, rest.first(to_left));
    fill_side(plan.rows[right_edge], sort.right, rest.subspan(to_left));
}

// Each unit is a block of its own, with its own grouping and stacking.
void arrange(symbol& sym, const symbol_request& request, std::vector<unit_plan>& plans) {
    const std::size_t units = std::max<std::size_t>(1, request.unit_names.size());
    std::vector<std::vector<std::uint32_t>> by_unit(units);
    for (std::uint32_t i = 0; i < sym.pins.size(); ++i) by_unit[sym.pins[i].unit - 1u].push_back(i);
    plans.resize(units);
    for (std::size_t k = 0; k < units; ++k) arrange_unit(sym, request, by_unit[k], plans[k]);
}

}  // namespace

const layout_rules block_layout = {nullptr, nullptr, nullptr, arrange};

}  // namespace pinwright
