#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pins/vendor_pins.h"
#include "pins/xml.h"

namespace pinwright {

// The type KiCad's own AVR symbols give a pad of that name.
char atdf_pad_type(std::string_view pad);

// Reads a Microchip device file (ATDF, root element avr-tools-device-file):
// its packages, each a pinout of pads, and the signals its peripherals
// bring to each pad, which become the pads' alternates.
struct atdf_file {
    struct variant {
        std::string ordercode;
        std::string pinout;
    };
    struct pad_at {
        std::string position;
        std::string pad;
        std::size_t at;  // the offset of its element
    };
    struct pinout {
        std::string name;
        std::vector<pad_at> pins;
    };
    struct signal {
        std::string instance;
        std::string name;  // group and index
        std::string pad;
    };
    std::vector<variant> variants;
    std::vector<pinout> pinouts;
    std::vector<signal> signals;
    std::string module, instance;  // the ones the reader stands in

    // The refusal of the file at this element, or nothing.
    std::optional<failure> visit(const xml_element& element);
    // The pins of the package `package` names (a pinout, or a variant's
    // order code), or of the file's only pinout; the refusal when there is no
    // such package.
    std::optional<failure> pins_of(std::optional<std::string_view> package,
                                   std::vector<vendor_pin>& pins) const;
};

}  // namespace pinwright
