/*
 * Turns the arguments from settings.start on, which read_options must have set, into pins 1..n.
 * The first of them decides the form: if it reads as a nonzero number, the list is number/name
 * pairs, stored in number order; otherwise the arguments are the names as they stand. The first
 * bad name refuses the list.
 */
#include "cli/pin_list.h"

#include <cstddef>

#include "cli/options.h"
#include "symbol/geometry.h"

namespace pinwright {

namespace {

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::optional<std::string> check_pin_name(std::string_view name) {
    if (!holds_blank(name)) return std::nullopt;
    return "Pin name cannot contain white space: " + quoted(name);
}

bool reads_as_nonzero(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits are tested one by one and never summed, so a long run cannot overflow: "+007" gives
    // true at the 7, "0x1" gives false at the x.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (text[i] != '0') return true;
    return false;
}

std::optional<std::string> read_pin_list(arguments args, run_settings& settings, pin_list& pins) {
    const int argc = static_cast<int>(args.size());
    if (settings.start >= argc) return "no pins declared... use --help to get options";

    const arguments pin_args = args.subspan(static_cast<std::size_t>(settings.start));
    const int given = argc - settings.start;
    // In a numbered list the number arguments count too.
    settings.max_name_strlen = max_name_strlen(pin_args);
    pins = {};

    if (!reads_as_nonzero(pin_args[0])) {
        settings.numbered = false;
        settings.pins = given;
        for (std::string_view name : pin_args)
            if (auto refusal = check_pin_name(name)) return refusal;
        pins.in_order = pin_args;
        return std::nullopt;
    }

    settings.numbered = true;
    settings.pins = given / 2;
    // The halving rounds down, so an odd count shows here: 5 arguments give 2 pairs, and 2 * 2 is
    // not 5.
    if (settings.pins * 2 != given) return "Not all pins declared..";

    const std::vector<int> positions = number_positions(args, settings.pins);
    pins.found.reserve(static_cast<std::size_t>(settings.pins));
    for (int i = 1; i <= settings.pins; ++i) {
        // Indexed by pin number, and the entry counts from the start of args, not of pin_args; 0
        // means the number was not found.
        const int k = positions[static_cast<std::size_t>(i)];
        // A number standing last has no name after it.
        if (k == 0 || k + 1 >= argc)
            return "Cannot find pin number: " + std::to_string(i) + "\nAborting...";
        std::string_view name = args[static_cast<std::size_t>(k) + 1];
        if (auto refusal = check_pin_name(name)) return refusal;
        pins.found.push_back(name);
    }
    return std::nullopt;
}

}  // namespace pinwright
