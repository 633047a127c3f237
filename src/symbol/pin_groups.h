#pragma once

// Pins grouped by their names as a datasheet groups them: the pins of a
// port (PA0, PA1... or P0.1, PIO0_1), of a bus (D0..D7), of an FPGA's bank
// (IO_L1P_T0_34, all of bank 34), each standing by its number.

#include <cstdint>
#include <string_view>

namespace pinwright {

enum class group_kind : std::uint8_t {
    named,     // a name without a number, a group of its own
    numbered,  // a port or a bus: `key` and then a number
    bank,      // IO..._NN or MGT..._NN: `key` is the bank's NN
};

struct pin_group {
    group_kind kind = group_kind::named;
    // With `kind`, the group's identity: "PA", "P0.", "D", "34", or the name.
    std::string_view key;
    std::uint64_t number = 0;  // the pin's place in its group (saturating)
    std::string_view rest;     // what follows the number; orders pins of one number
};

// The name as KiCad shows it: "~{RESET}" and "~RESET" read as "RESET", a
// lone "~" as nothing.
std::string_view shown_name(std::string_view name);

// The group of a pin by its name (any markup as shown_name reads it). In a
// name of several parts split by "/" (XTAL1/PB6), the part that is a port
// pin gives the group, else the first part.
pin_group group_of(std::string_view name);

// group_of without its shortcut for the common name (letters, then
// digits), which its test holds to this.
pin_group general_group_of(std::string_view name);

// How two pins of one group stand: negative when `a` comes first, 0 for
// pins of one place in it. By number, then by the rest in natural order, P
// before N (a differential pair's P above its N).
int compare_in_group(const pin_group& a, const pin_group& b);

// Natural order, ASCII case ignored: digit runs compare as numbers, so
// VDD2 comes before VDD10.
int natural_compare(std::string_view a, std::string_view b);

}  // namespace pinwright
