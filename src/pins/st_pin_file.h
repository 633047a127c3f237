#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pins/vendor_pins.h"
#include "pins/xml.h"

namespace pinwright {

// The name KiCad's own STM32 symbols give a pin ST names `st_name`: a port
// pin's port name (PC14 of "PC14-OSC32_IN", PA15 of "PA15 (JTDI)", PC2_C),
// any other pin's name up to its first white space, '(' or '/'.
std::string_view st_pin_name(std::string_view st_name);

// Reads an STMicroelectronics MCU pin file (root element Mcu, one file per
// part and package), element by element, into pins named and typed as
// KiCad's own STM32 symbols name and type them. Pins at one position (a
// remapped pin, or pads bonded together) are one pin of their names joined
// by '/', carrying the alternates of all.
struct st_pin_file {
    std::vector<vendor_pin> pins;
    // Whether ST types each pin's first Pin "I/O".
    std::vector<bool> io;
    std::unordered_map<std::string, std::size_t> at_position;
    // The pin a Signal belongs to; none inside a Pin that adds nothing.
    std::optional<std::size_t> current;

    // The refusal of the file at this element, or nothing.
    std::optional<failure> visit(const xml_element& element);
    std::optional<failure> take_pin(const xml_element& element);
};

}  // namespace pinwright
