#pragma once

#include <array>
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

// Whether `name` is `upper` with ASCII letters in any case. It compares
// without copying, and only ASCII letters fold, so a UTF-8 byte never
// matches an ASCII one by accident.
bool equals_upper(std::string_view name, std::string_view upper);

// KiCad's word for a type letter; "passive" for a letter it does not know.
std::string_view type_word(char letter);

// The letter a written type names: the letter itself, exact case, or
// KiCad's word, ASCII case ignored. Nothing for any other text.
std::optional<char> type_letter(std::string_view text);

// Electrical type letter of a pin line: 'P' passive, 'U' unspecified,
// 'W' power input, 'w' power output, 'B' bidirectional. Without auto_types
// every pin is passive; with it, a few supply and signal names are known by
// their whole name, ignoring ASCII case.
char classify_pin(std::string_view pin_name, bool auto_types);

}  // namespace pinwright
