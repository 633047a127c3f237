/*
 * Copies vendor pins into a pin_list, whose texts are views into the one string list.names.
 * publish orders the pins and rejects repeats, then checks and measures them, then reserves and
 * copies. That order matters, since a string that grew during the copy would leave earlier views
 * dangling. The offsets kept in the pins become line numbers only for a refusal.
 */
#include "pins/vendor_pins.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "pins/pin_table.h"
#include "pins/xml.h"

namespace pinwright {

namespace {

// Trailing digits are dropped first, so UART_TXD1 is tested as UART_TXD. Text of digits alone
// becomes empty and has no role.
bool ends_with_role(std::string_view signal, std::string_view role) {
    while (!signal.empty() && signal.back() >= '0' && signal.back() <= '9') signal.remove_suffix(1);
    return signal.ends_with(role);
}

// The view points into names, so the caller must already have reserved room for later additions.
std::string_view keep(std::string& names, std::string_view text) {
    const std::size_t at = names.size();
    names += text;
    return {names.data() + at, text.size()};
}

}  // namespace

void vendor_pin::add_alternate(std::string_view signal) {
    if (signal.empty()) return;
    if (std::find(alternates.begin(), alternates.end(), signal) == alternates.end())
        alternates.emplace_back(signal);
}

// USART1_TX on a 'B' pin gives 'O', USART1_RX gives 'I', and a signal with neither ending keeps
// 'B'.
char alternate_type(std::string_view signal, char pin_type) {
    if (ends_with_role(signal, "_TX") || ends_with_role(signal, "_TXD")) return 'O';
    if (ends_with_role(signal, "_RX") || ends_with_role(signal, "_RXD")) return 'I';
    return pin_type;
}

failure at_line(std::string_view file, std::size_t line, std::string reason) {
    return {failure_kind::rejected, std::move(reason), std::string(file), line};
}

namespace {

// Puts the pins of decimal numbers in number order (vendors mostly list
// them so), and finds a number given twice.
std::optional<failure> order_by_number(std::string_view file, std::string_view text,
                                       std::vector<vendor_pin>& pins) {
    const auto twice = [&](const vendor_pin& first, const vendor_pin& again) {
        return at_line(file, line_at(text, again.at),
                       "pin number " + again.number + " given twice (first on line " +
                           std::to_string(line_at(text, first.at)) + ")");
    };
    const bool all_decimal = std::all_of(pins.begin(), pins.end(), [](const vendor_pin& pin) {
        return decimal_value(pin.number) != 0;
    });
    // One number such as A1 is enough to keep the whole list in file order; repeats are then found
    // by hashing.
    if (!all_decimal) {
        std::unordered_map<std::string_view, const vendor_pin*> first;
        for (const vendor_pin& pin : pins)
            if (const auto [at, added] = first.try_emplace(pin.number, &pin); !added)
                return twice(*at->second, pin);
        return std::nullopt;
    }
    const auto by_number = [](const vendor_pin& a, const vendor_pin& b) {
        return decimal_value(a.number) < decimal_value(b.number);
    };
    // The sort is stable, so of two equal numbers the earlier one stays in front and is reported
    // as the first. 3, 1, 3 becomes 1, 3, 3, and the loop below finds the repeat between
    // neighbours.
    if (!std::is_sorted(pins.begin(), pins.end(), by_number))
        std::stable_sort(pins.begin(), pins.end(), by_number);
    for (std::size_t i = 1; i < pins.size(); ++i)
        if (pins[i].number == pins[i - 1].number) return twice(pins[i - 1], pins[i]);
    return std::nullopt;
}

}  // namespace

std::optional<failure> publish(std::string_view file, std::string_view text,
                               std::vector<vendor_pin>& pins, pin_list& list) {
    if (std::optional<failure> repeated = order_by_number(file, text, pins)) return repeated;
    // Every text goes into one allocation, made before any view of it.
    std::size_t bytes = 0, alternates = 0;
    for (vendor_pin& pin : pins) {
        if (std::optional<failure> refused = check_pin_name(pin.name))
            return at_line(file, line_at(text, pin.at), std::move(refused->reason));
        // An alternate that repeats the pin's own name goes before the counting, so that the
        // totals match what is copied.
        std::erase(pin.alternates, pin.name);
        bytes += pin.number.size() + pin.name.size();
        for (const std::string& alternate : pin.alternates) bytes += alternate.size();
        alternates += pin.alternates.size();
    }
    list.names.reserve(bytes);
    list.alternates.reserve(alternates);
    if (alternates != 0) list.alternates_end.reserve(pins.size());
    list.pins.reserve(pins.size());
    std::size_t longest = 4;
    for (const vendor_pin& pin : pins) {
        pin_request& request = list.pins.emplace_back();
        request.number = keep(list.names, pin.number);
        request.name = keep(list.names, pin.name);
        request.type = pin.type;
        const std::size_t first = list.alternates.size();
        for (const std::string& alternate : pin.alternates)
            list.alternates.push_back(
                {keep(list.names, alternate), alternate_type(alternate, pin.type)});
        const std::span<pin_alternate> given =
            std::span(list.alternates).subspan(first, pin.alternates.size());
        if (std::optional<failure> refused = order_alternates(given, request.name))
            return at_line(file, line_at(text, pin.at), std::move(refused->reason));
        // Ends are running totals: pins with 2, 0 and 3 alternates store 2, 2 and 5, and a pin's
        // run begins at the end before its own. With no alternates in the file the vector stays
        // empty.
        if (alternates != 0)
            list.alternates_end.push_back(static_cast<std::uint32_t>(list.alternates.size()));
        // Alternate names do not count here, and the result is never below 4.
        longest = std::max({longest, pin.number.size(), pin.name.size()});
    }
    list.max_name_strlen = static_cast<std::int64_t>(longest);
    return std::nullopt;
}

}  // namespace pinwright
