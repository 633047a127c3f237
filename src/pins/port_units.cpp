/*
 * Numbers units by port in one pass over the pins: a port gets the next number when first seen,
 * and a pin without one stays at 0 until all ports are known, when it gets the last unit. Unit u
 * is named by list.units[u - 1]. A refusal leaves list.units as it was, but the pins already
 * visited keep their new numbers.
 */
#include "pins/port_units.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text.h"
#include "symbol/pin_groups.h"

namespace pinwright {

namespace {

// The port a pin's group is, by its name without the separator of P0.1 or
// PIO0_1; nothing for a group that is no port (a bus, a bank, a supply).
std::optional<std::string_view> port_of(const pin_group& group) {
    const std::string_view key = group.key;
    if (group.kind != group_kind::numbered || key.size() < 2 || (key[0] != 'P' && key[0] != 'p'))
        return std::nullopt;
    // A key of PIO0_ gives PIO0 here, ahead of the letters-only test below, which its digit would
    // fail.
    if (key.ends_with('.') || key.ends_with('_')) return key.substr(0, key.size() - 1);
    for (const char c : key.substr(1))
        if (!is_ascii_letter(c)) return std::nullopt;
    return key;
}

}  // namespace

std::optional<failure> split_by_port(pin_list& list) {
    std::unordered_map<std::string_view, std::uint16_t> unit_of;
    std::vector<std::string_view> ports;
    // One number is held back for "other", so that ports.size() still fits 16 bits once it is
    // added.
    constexpr std::size_t most = std::numeric_limits<std::uint16_t>::max() - 1;
    for (pin_request& pin : list.pins) {
        const std::optional<std::string_view> port = port_of(group_of(pin.name));
        pin.unit = 0;
        if (!port) continue;
        const auto [at, added] =
            unit_of.try_emplace(*port, static_cast<std::uint16_t>(ports.size() + 1));
        if (added) {
            if (ports.size() == most) return rejection("more than 65535 units");
            ports.push_back(*port);
        }
        pin.unit = at->second;
    }
    if (ports.empty()) {
        for (pin_request& pin : list.pins) pin.unit = 1;
        return std::nullopt;
    }
    // PA0, VDD and PB0 have units 1, 0 and 2 at this point; "other" is added third and VDD becomes
    // 3.
    if (std::any_of(list.pins.begin(), list.pins.end(),
                    [](const pin_request& pin) { return pin.unit == 0; }))
        ports.push_back("other");
    for (pin_request& pin : list.pins)
        if (pin.unit == 0) pin.unit = static_cast<std::uint16_t>(ports.size());
    list.units = std::move(ports);
    return std::nullopt;
}

}  // namespace pinwright
