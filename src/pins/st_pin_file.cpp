/*
 * Builds pins from Pin elements and the Signal elements inside them, which must arrive in file
 * order: take_pin sets current, and the signals that follow are added to that pin. pins and io
 * grow together and share one index, which at_position finds from a pin's position.
 */
#include "pins/st_pin_file.h"

#include <algorithm>

#include "base/text.h"
#include "pins/pin_table.h"

namespace pinwright {

namespace {

// The type letter of ST's word for a pin named `name`, nothing for a word
// this reader does not know.
std::optional<char> st_type(std::string_view word, std::string_view name) {
    if (word == "I/O") return 'B';
    // The name compared is the shortened one, so PH0-OSC_IN arrives as PH0 and is 'B' here.
    if (word == "MonoIO") return name == "OSC_IN" || name == "OSC_OUT" ? 'I' : 'B';
    if (word == "Power") return 'W';
    if (word == "Reset" || word == "Boot") return 'I';
    if (word == "NC") return 'N';
    return std::nullopt;
}

}  // namespace

std::string_view st_pin_name(std::string_view st_name) {
    if (st_name.size() >= 3 && st_name[0] == 'P' && st_name[1] >= 'A' && st_name[1] <= 'Z' &&
        is_ascii_digit(st_name[2])) {
        // PC14-OSC32_IN stops at the '-' and gives PC14. In PC2_C the digits end at 3 and the
        // suffix moves the end to 5, so the name stays distinct from PC2.
        std::size_t end = 3;
        while (end < st_name.size() && is_ascii_digit(st_name[end])) ++end;
        if (st_name.substr(end).starts_with("_C")) end += 2;
        return st_name.substr(0, end);
    }
    return st_name.substr(0, std::min(st_name.find_first_of(" \t\r\n(/"), st_name.size()));
}

std::optional<failure> st_pin_file::take_pin(const xml_element& element) {
    const std::optional<std::string_view> position = element.get("Position");
    const std::optional<std::string_view> name = element.get("Name");
    const std::optional<std::string_view> type = element.get("Type");
    if (!position) return rejection("a Pin without a Position");
    if (!name) return rejection("a Pin without a Name");
    if (!type) return rejection("a Pin without a Type");
    if (!is_pin_number(*position)) return rejection("not a pin number: " + quoted(*position));
    const std::string_view pin_name = st_pin_name(*name);
    const std::optional<char> letter = st_type(*type, pin_name);
    if (!letter) return rejection("unknown pin type " + quoted(*type));

    // The index stored is that of the pin pushed just below. For a known position nothing is
    // stored, and `at` leads to its existing pin.
    const auto [at, added] = at_position.try_emplace(std::string(*position), pins.size());
    if (added) {
        pins.push_back(
            {std::string(*position), std::string(pin_name), *letter, {}, element.offset});
        // Another Pin joining this position later leaves both this flag and the type letter as
        // they are.
        io.push_back(*type == "I/O");
    } else if (element.get("Variant") && (*type == "NC" || pin_name == "NC")) {
        // The pad a remap leaves unbonded; the position has its pin. The
        // STM32G0 files type some of them MonoIO.
        current.reset();
        return std::nullopt;
    } else {
        (pins[at->second].name += '/') += pin_name;
    }
    // Signals of a joined Pin go to the existing one: PA9 and PA11 at one position become PA9/PA11
    // with the alternates of both.
    current = at->second;
    return std::nullopt;
}

std::optional<failure> st_pin_file::visit(const xml_element& element) {
    const std::size_t depth = element.ancestors.size();
    if (depth == 1 && element.name == "Pin") return take_pin(element);
    if (depth == 2 && element.name == "Signal" && element.ancestors[1] == "Pin" && current) {
        // A Signal without a Name reads as empty text, which add_alternate ignores.
        const std::string_view signal = element.get("Name").value_or("");
        // KiCad types a port pin of the main oscillator an input.
        if (io[*current] && (signal == "RCC_OSC_IN" || signal == "RCC_OSC_OUT"))
            pins[*current].type = 'I';
        if (signal != "GPIO") pins[*current].add_alternate(signal);
    }
    return std::nullopt;
}

}  // namespace pinwright
