#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/memory.h"
#include "base/text.h"
#include "pins/scanner.h"
#include "symbol/symbol.h"

namespace pinwright {

// The refusal of a name that is not printable ASCII, when the library
// format cannot hold it.
std::optional<failure> check_unusual_pin_name(std::string_view name);

// The refusal of a pin name the library format cannot hold, whichever way
// the pins are given; nothing for a name it can. Printable ASCII always
// passes, and most names are: a table or command line names every pin, so
// that test stays inline.
inline std::optional<failure> check_pin_name(std::string_view name) {
    if (!is_graphic_ascii(name)) return check_unusual_pin_name(name);
    return std::nullopt;
}

// True when `text` starts the way atoi would read as a nonzero number
// (leading white space, a sign, digits), however long the digit run is.
bool reads_as_nonzero(std::string_view text);

// The pins of a run, in number order (a table's line order where its
// numbers are not all decimal), as the command line or a table gives them.
// Names point into the arguments or into `table`, numbers into `numbers` or
// `table`.
struct pin_list {
    large_vector<pin_request> pins;
    // A table's line of each pin, counted from 1; empty off a table.
    std::vector<std::uint32_t> lines;
    std::string table;                // a table's bytes
    std::unique_ptr<char[]> numbers;  // the decimal numbers of pins given in order
    // What a vendor's pin file says, which its bytes do not hold as such:
    // the pins' numbers and names and their alternates' names.
    std::string names;
    // The alternates of every pin, each pin's together in pin order, and
    // where each pin's end; both empty when no pin has any.
    std::vector<pin_alternate> alternates;
    std::vector<std::uint32_t> alternates_end;
    pin_alternates alternates_by_pin() const { return {alternates, alternates_end}; }
    // A table's unit names in unit order, from unit 1; empty when it has no
    // unit column.
    std::vector<std::string_view> units;
    // The longest pin argument in bytes, at least 4; in a numbered list the
    // number arguments count too.
    std::int64_t max_name_strlen = 4;
    // The first line of a table that gives a pin alternates, 0 for none or
    // a file of no lines.
    std::size_t alternates_line = 0;
};

// Puts a pin's alternates in the order KiCad keeps them, by the name it
// writes, in code-point order. The refusal of the first one, in the order
// given, that KiCad would take for an earlier one or for the pin's own name.
std::optional<failure> order_alternates(std::span<pin_alternate> alternates,
                                        std::string_view pin_name);

// Reads the pin list from position `start` on, either in order or as
// number/name pairs, the numbers found under the scanning rule with the
// values of `valued` stepped over. Every name is known before anything is
// written, so a bad list never leaves a half-made library. The rejection
// (one or two lines) when the list is refused.
std::optional<failure> read_pin_list(arguments args, int start, valued_options valued,
                                     pin_list& list);

}  // namespace pinwright
