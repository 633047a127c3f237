#include "symbol/pin_types.h"

#include <cstddef>

#include "base/text.h"

namespace pinwright {

namespace {

constexpr std::array<std::string_view, 13> power_pin_names = {
    "GND",  "VCC",    "VDD",   "VDDFLASH", "VSS",   "AGND",   "DGND",
    "VREF", "ADVREF", "VDDIN", "VDDCORE",  "VDDIO", "VDDPLL",
};

}  // namespace

std::string_view type_word(char letter) {
    for (const electrical_type& type : electrical_types)
        if (type.letter == letter) return type.word;
    return "passive";
}

std::optional<char> type_letter(std::string_view text) {
    for (const electrical_type& type : electrical_types)
        if ((text.size() == 1 && text[0] == type.letter) || equals_ignore_case(text, type.word))
            return type.letter;
    return std::nullopt;
}

std::optional<pin_shape> shape_named(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (const graphic_shape& shape : pin_shapes)
        if (text == shape.letters || equals_ignore_case(text, shape.word)) return shape.shape;
    return std::nullopt;
}

char type_of_name(std::string_view pin_name) {
    for (std::string_view power : power_pin_names)
        if (equals_ignore_case(pin_name, power)) return 'W';
    if (equals_ignore_case(pin_name, "VDDOUT")) return 'w';
    if (equals_ignore_case(pin_name, "PLLRC")) return 'P';
    if (equals_ignore_case(pin_name, "DDM") || equals_ignore_case(pin_name, "DDP")) return 'B';
    return 'U';
}

}  // namespace pinwright
