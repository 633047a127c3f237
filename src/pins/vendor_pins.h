#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "pins/pin_list.h"

namespace pinwright {

// One pin as a vendor's file describes it, before the pin list holds it.
struct vendor_pin {
    std::string number;
    std::string name;
    char type = 'B';  // a letter of pin_types.h
    // The names of its alternate functions in file order, each once.
    std::vector<std::string> alternates;
    std::size_t at = 0;  // the offset in the file of the element that gives it

    void add_alternate(std::string_view signal);
};

// The type of an alternate function, which the files do not give: output
// for a transmitter (its name ending in _TX or _TXD, digits may follow),
// input for a receiver (_RX, _RXD), else the type of its pin.
char alternate_type(std::string_view signal, char pin_type);

// Moves the pins into `list`, which then owns every text of them: in number
// order when every number is a decimal, else in file order, as a table of
// the same lines stands. An alternate named as its pin is dropped. A
// rejection naming the pin's line in `file`, whose bytes are `text`, for a
// name the library format cannot hold or a number given twice.
std::optional<failure> publish(std::string_view file, std::string_view text,
                               std::vector<vendor_pin>& pins, pin_list& list);

// A failure at `line` of `file`.
failure at_line(std::string_view file, std::size_t line, std::string reason);

}  // namespace pinwright
