/*
 * Translates between the letters and words of a pin's electrical type and graphic shape, and picks
 * a type from a pin's name. Written text is told apart by its length: short text is compared with
 * the letters, longer text is looked up in an index made at compile time from the header's tables.
 * A position found in an index is used as a row number in its table, so both must keep one order.
 */
#include "symbol/pin_types.h"

#include <cstddef>

#include "base/text.h"
#include "base/word_index.h"

namespace pinwright {

namespace {

// The words of a list of rows, in its order.
template <class Row, std::size_t N>
constexpr std::array<std::string_view, N> words_of(const std::array<Row, N>& rows) {
    std::array<std::string_view, N> words;
    for (std::size_t i = 0; i < N; ++i) words[i] = rows[i].word;
    return words;
}

constexpr word_index type_words(words_of(electrical_types));
constexpr word_index shape_words(words_of(pin_shapes));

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
    // No word is a single letter.
    if (text.size() == 1) {
        for (const electrical_type& type : electrical_types)
            if (text[0] == type.letter) return type.letter;
        return std::nullopt;
    }
    if (const std::optional<std::size_t> at = type_words.find(text))
        return electrical_types[*at].letter;
    return std::nullopt;
}

std::optional<pin_shape> shape_named(std::string_view text) {
    // A plain line's letters are empty, so without this an empty text would match that row in the
    // loop below.
    if (text.empty()) return std::nullopt;
    // No word is as short as the letters.
    if (text.size() <= 2) {
        for (const graphic_shape& shape : pin_shapes)
            if (text == shape.letters) return shape.shape;
        return std::nullopt;
    }
    if (const std::optional<std::size_t> at = shape_words.find(text)) return pin_shapes[*at].shape;
    return std::nullopt;
}

// Only whole names match: "vdd" gives 'W', while "VDD1" falls through to 'U'.
char type_of_name(std::string_view pin_name) {
    for (std::string_view power : power_pin_names)
        if (equals_ignore_case(pin_name, power)) return 'W';
    if (equals_ignore_case(pin_name, "VDDOUT")) return 'w';
    if (equals_ignore_case(pin_name, "PLLRC")) return 'P';
    if (equals_ignore_case(pin_name, "DDM") || equals_ignore_case(pin_name, "DDP")) return 'B';
    return 'U';
}

}  // namespace pinwright
