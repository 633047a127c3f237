#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/failure.h"
#include "pins/pin_list.h"

namespace pinwright {

// The columns a table's header may name, in the order a printed table
// gives them.
enum class table_column : std::uint8_t {
    number,
    name,
    type,
    side,
    shape,
    hidden,
    unit,
    alternates
};

inline constexpr std::array<std::string_view, 8> table_column_words = {
    "number", "name", "type", "side", "shape", "hidden", "unit", "alternates"};

// The side column's words, each with the edge letter of pin_request::side,
// which a table may give instead.
inline constexpr std::array<std::pair<std::string_view, char>, 4> side_words = {
    {{"left", 'L'}, {"right", 'R'}, {"top", 'T'}, {"bottom", 'B'}}};

// Any text a library can hold as one pin number.
bool is_pin_number(std::string_view text);

// A number's value when it is written as a decimal from 1 on, no leading
// zero, else 0. Sixteen digits fit.
std::uint64_t decimal_value(std::string_view number);

// Reads the bytes of the file at `path` ("-" for `in`) into `bytes`; a
// cannot_read failure when it cannot be read or is larger than any pin
// file.
std::optional<failure> read_table_bytes(std::FILE* in, std::string_view path, std::string& bytes);

// Reads the pin table at `path` ("-" for `in`) into `list`, which then
// holds the table's bytes and its pins with what the table gives of each:
// in number order when every number is decimal (sized as the numbered
// command line of the same number/name pairs would be), else in line order.
// Sides and units are only taken `by_function`, for a layout that places
// pins by their function. A cannot_read failure when the file cannot be
// read, a rejection naming the line when the table says something refused.
std::optional<failure> read_pin_table(std::FILE* in, std::string_view path, bool by_function,
                                      pin_list& list);

// The same for a table already in list.table; `file` names it in messages.
std::optional<failure> parse_pin_table(std::string_view file, bool by_function, pin_list& list);

}  // namespace pinwright
