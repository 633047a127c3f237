// Pins grouped by function, as KiCad's librarians draw them: grounds along
// the bottom, positive supplies along the top, inputs on the left, outputs on
// the right, the rest shared between the sides, unconnected pins hidden.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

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
        if (equals_upper(name, known)) return true;
    return false;
}

// "GND2", "GND_PAD": a known stem and then a digit or "_".
bool has_stem(std::string_view name, std::string_view stem) {
    if (name.size() <= stem.size() || !equals_upper(name.substr(0, stem.size()), stem))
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
    return equals_upper(name, "NC") || equals_upper(name, "DNC") || equals_upper(name, "N.C.");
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

// The rest go to the left and right edges in their order, split where the
// two edges come out nearest in places; the left takes the extra one of a
// tie. A group of each kind on one edge leaves an empty place between them.
std::size_t left_share(std::size_t inputs, std::size_t outputs, std::size_t rest) {
    const auto places = [](std::size_t grouped, std::size_t shared) {
        return grouped + shared + (grouped != 0 && shared != 0 ? 1 : 0);
    };
    std::size_t best = 0;
    std::size_t best_gap = SIZE_MAX;
    for (std::size_t r = 0; r <= rest; ++r) {
        const std::size_t l = places(inputs, r), o = places(outputs, rest - r);
        const std::size_t gap_between = l > o ? l - o : o - l;
        if (gap_between <= best_gap) {
            best = r;
            best_gap = gap_between;
        }
    }
    return best;
}

// Repeated supply pins of one name stand at the first one's point (S4.3):
// only that one shows and keeps its type.
void add_stacking(symbol& sym, std::uint32_t i, std::vector<std::uint32_t>& row,
                  std::unordered_map<std::string_view, std::uint32_t>& first, unit_plan& plan) {
    symbol_pin& pin = sym.pins[i];
    if (pin.type == 'W') {
        const auto [at, added] = first.emplace(pin.name, i);
        if (!added) {
            plan.stacked.push_back({i, at->second});
            pin.visible = false;
            pin.type = 'P';
            return;
        }
    }
    row.push_back(i);
}

void arrange(symbol& sym, const symbol_request& request, std::vector<unit_plan>& plans) {
    unit_plan& plan = plans.emplace_back();
    std::vector<std::uint32_t> inputs, outputs, shared;
    std::unordered_map<std::string_view, std::uint32_t> first_on_top, first_on_bottom;
    for (std::uint32_t i = 0; i < sym.pins.size(); ++i) {
        symbol_pin& pin = sym.pins[i];
        // S4.6: a pin the datasheet leaves unconnected takes no net.
        if (request.pins[i].type == 0 && is_unconnected(pin.name)) pin.type = 'N';
        switch (place_of(pin)) {
            case place::bottom:
                add_stacking(sym, i, plan.rows[bottom_edge], first_on_bottom, plan);
                break;
            case place::top:
                add_stacking(sym, i, plan.rows[top_edge], first_on_top, plan);
                break;
            case place::left:
                inputs.push_back(i);
                break;
            case place::right:
                outputs.push_back(i);
                break;
            case place::inside:
                pin.visible = false;
                plan.inside.push_back(i);
                break;
            case place::shared:
                shared.push_back(i);
                break;
        }
    }
    const std::size_t to_left = left_share(inputs.size(), outputs.size(), shared.size());
    const auto fill = [](std::vector<std::uint32_t>& row, const std::vector<std::uint32_t>& grouped,
                         auto begin, auto end) {
        row = grouped;
        if (!grouped.empty() && begin != end) row.push_back(gap);
        row.insert(row.end(), begin, end);
    };
    const auto split = shared.begin() + static_cast<std::ptrdiff_t>(to_left);
    fill(plan.rows[left_edge], inputs, shared.begin(), split);
    fill(plan.rows[right_edge], outputs, split, shared.end());
}

}  // namespace

const layout_rules block_layout = {nullptr, nullptr, nullptr, arrange};

}  // namespace pinwright
