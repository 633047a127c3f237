#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pinwright {

// A pin's electrical type, by the letter the legacy format writes and the
// word KiCad 6 writes. The letters keep their case: 'W' and 'w' differ.
struct electrical_type {
    char letter;
    std::string_view word;
};

inline constexpr std::array<electrical_type, 11> electrical_types = {{
    {'I', "input"},
    {'O', "output"},
    {'B', "bidirectional"},
    {'T', "tri_state"},
    {'P', "passive"},
    {'U', "unspecified"},
    {'W', "power_in"},
    {'w', "power_out"},
    {'C', "open_collector"},
    {'E', "open_emitter"},
    {'N', "no_connect"},
}};

// KiCad's word for a type letter; "passive" for a letter it does not know.
std::string_view type_word(char letter);

// The letter a written type names: the letter itself, exact case, or
// KiCad's word, ASCII case ignored. Nothing for any other text.
std::optional<char> type_letter(std::string_view text);

// A pin's graphic shape, by KiCad 6's word and the letters of the legacy
// format's shape token (which may also hold 'N', hidden, kept apart here).
enum class pin_shape : std::uint8_t {
    line,
    inverted,
    clock,
    inverted_clock,
    input_low,
    clock_low,
    output_low,
    edge_clock_high,
    non_logic,
};

struct graphic_shape {
    pin_shape shape;
    std::string_view word;
    std::string_view letters;  // empty for a plain line
};

inline constexpr std::array<graphic_shape, 9> pin_shapes = {{
    {pin_shape::line, "line", ""},
    {pin_shape::inverted, "inverted", "I"},
    {pin_shape::clock, "clock", "C"},
    {pin_shape::inverted_clock, "inverted_clock", "CI"},
    {pin_shape::input_low, "input_low", "L"},
    {pin_shape::clock_low, "clock_low", "CL"},
    {pin_shape::output_low, "output_low", "V"},
    {pin_shape::edge_clock_high, "edge_clock_high", "F"},
    {pin_shape::non_logic, "non_logic", "X"},
}};

// shape_of() finds a shape's row by its value.
static_assert([] {
    for (std::size_t i = 0; i < pin_shapes.size(); ++i)
        if (static_cast<std::size_t>(pin_shapes[i].shape) != i) return false;
    return true;
}());

inline const graphic_shape& shape_of(pin_shape shape) {
    return pin_shapes[static_cast<std::size_t>(shape)];
}

// The shape a written shape names: KiCad's word, ASCII case ignored, or
// the legacy letters, exact case. Nothing for any other text; the empty
// text is not a shape either (a table reads it as a plain line itself).
std::optional<pin_shape> shape_named(std::string_view text);

// The electrical type letter auto_types gives a pin of this name: a few
// supply and signal names are known by their whole name, ignoring ASCII
// case ('W' power input, 'w' power output, 'B' bidirectional, 'P'
// passive); any other is 'U', unspecified.
char type_of_name(std::string_view pin_name);

// Electrical type letter of a pin line: without auto_types every pin is
// passive, with it the one its name gives. Inline, as a layout asks it of
// every pin and most runs have no auto_types.
inline char classify_pin(std::string_view pin_name, bool auto_types) {
    return auto_types ? type_of_name(pin_name) : 'P';
}

}  // namespace pinwright
