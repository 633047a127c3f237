/*
 * Translates between pin type letters, their words and pin shapes by scanning tables, and picks a
 * type from a pin's name for callers that were given none. Case folding covers ASCII letters only,
 * so all other bytes must match exactly.
 */
#include "symbol/pin_types.h"

#include <cstddef>

namespace pinwright {

namespace {

constexpr std::array<std::string_view, 13> power_pin_names = {
    "GND",  "VCC",    "VDD",   "VDDFLASH", "VSS",   "AGND",   "DGND",
    "VREF", "ADVREF", "VDDIN", "VDDCORE",  "VDDIO", "VDDPLL",
};

bool equals_lower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

// Only `name` is folded, so `upper` must already be in capitals: "gnd" matches "GND", but a
// lower-case letter in `upper` could never match.
bool equals_upper(std::string_view name, std::string_view upper) {
    if (name.size() != upper.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

std::string_view type_word(char letter) {
    for (const electrical_type& type : electrical_types)
        if (type.letter == letter) return type.word;
    return "passive";
}

// A single letter is compared with its case kept, because 'W' and 'w' are different types; words
// match in either case.
std::optional<char> type_letter(std::string_view text) {
    for (const electrical_type& type : electrical_types)
        if ((text.size() == 1 && text[0] == type.letter) || equals_lower(text, type.word))
            return type.letter;
    return std::nullopt;
}

std::optional<pin_shape> shape_named(std::string_view text) {
    // Keeps empty text from matching an entry whose letters are empty.
    if (text.empty()) return std::nullopt;
    for (const graphic_shape& shape : pin_shapes)
        if (text == shape.letters || equals_lower(text, shape.word)) return shape.shape;
    return std::nullopt;
}

// The whole name must match: with `auto_types`, "vdd" gives 'W' but "GND2" falls through to 'U'.
char classify_pin(std::string_view pin_name, bool auto_types) {
    if (!auto_types) return 'P';
    for (std::string_view power : power_pin_names)
        if (equals_upper(pin_name, power)) return 'W';
    if (equals_upper(pin_name, "VDDOUT")) return 'w';
    if (equals_upper(pin_name, "PLLRC")) return 'P';
    if (equals_upper(pin_name, "DDM") || equals_upper(pin_name, "DDP")) return 'B';
    return 'U';
}

}  // namespace pinwright
