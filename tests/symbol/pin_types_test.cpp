/*
 * Checks how pin names and type words are read, against fixed tables and against a plain search
 * that serves as the reference. classify_pin guesses a type letter from a pin's name, while
 * type_letter and shape_named look up a written word. The last test follows the guessed letters
 * into finished symbols and shows that the geometry stays the same. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "support.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/text.h"
#include "symbol/pin_types.h"
#include "symbol/symbol.h"

namespace pinwright {
namespace {

// A name counts only when all of it matches: one more digit, a space at either end or a missing
// letter gives 'U', as does an empty name.
TEST(classify_pin, knows_supply_and_signal_names_whole_and_ignoring_case) {
    const std::pair<std::string_view, char> table[] = {
        {"VCC", 'W'},      {"gnd", 'W'},    {"Vdd", 'W'},     {"vddflash", 'W'},
        {"VSS", 'W'},      {"AGND", 'W'},   {"DGND", 'W'},    {"VREF", 'W'},
        {"ADVREF", 'W'},   {"VDDIN", 'W'},  {"VDDCORE", 'W'}, {"VDDIO", 'W'},
        {"VDDPLL", 'W'},   {"VDDOUT", 'w'}, {"vddout", 'w'},  {"PLLRC", 'P'},
        {"pllrc", 'P'},    {"DDM", 'B'},    {"ddp", 'B'},     {"VCC1", 'U'},
        {"PA0", 'U'},      {"GND2", 'U'},   {"VDD_3V3", 'U'}, {" VCC", 'U'},
        {"VCC ", 'U'},     {"", 'U'},       {"VC", 'U'},      {"DD", 'U'},
        {"\xC3\xA9gnd", 'U'},  // UTF-8 bytes never fold into ASCII
        {"GND\xC0", 'U'},
    };
    for (auto [name, letter] : table) EXPECT_EQ(classify_pin(name, true), letter) << name;
}

// The names cover each letter the table above can yield, so a guess that slipped through would
// show.
TEST(classify_pin, makes_every_pin_passive_without_auto_types) {
    for (std::string_view name : {"VCC", "PLLRC", "VDDOUT", "DDM", "PA0", ""})
        EXPECT_EQ(classify_pin(name, false), 'P') << name;
}

// The words are found by their length and first letter; held here to the
// compare down the list that this stands for, on every word with each of
// its bytes made every other byte (its other case among them, and the bytes
// that share a letter's low five bits), and on every text of one byte.
TEST(type_and_shape_words, are_found_as_by_a_compare_down_the_list) {
    // The letter must match exactly, because 'W' and 'w' are different types; only the word
    // ignores case.
    const auto type_by_list = [](std::string_view text) -> std::optional<char> {
        for (const electrical_type& type : electrical_types)
            if ((text.size() == 1 && text[0] == type.letter) || equals_ignore_case(text, type.word))
                return type.letter;
        return std::nullopt;
    };
    // Empty text is turned away first, since it would equal the letters of any shape that has
    // none.
    const auto shape_by_list = [](std::string_view text) -> std::optional<pin_shape> {
        if (text.empty()) return std::nullopt;
        for (const graphic_shape& shape : pin_shapes)
            if (text == shape.letters || equals_ignore_case(text, shape.word)) return shape.shape;
        return std::nullopt;
    };
    // The changes made below keep a word's length, so words one byte too long or too short have to
    // come from here.
    std::vector<std::string> texts{"", "power_in_", "power_i", "POWER_IN", "Open_Collector"};
    for (int c = 0; c < 256; ++c) texts.emplace_back(1, static_cast<char>(c));
    std::vector<std::string_view> words;
    for (const electrical_type& type : electrical_types) words.push_back(type.word);
    for (const graphic_shape& shape : pin_shapes) words.push_back(shape.word);
    for (const graphic_shape& shape : pin_shapes) words.push_back(shape.letters);
    for (std::string_view word : words) {
        for (std::size_t at = 0; at < word.size(); ++at) {
            for (int c = 0; c < 256; ++c) {
                // Each text starts from a fresh copy, so it differs from its word in one byte at
                // most; an eight-byte word gives 8 * 256 = 2048 texts, the word itself among them.
                std::string text(word);
                text[at] = static_cast<char>(c);
                texts.push_back(text);
            }
        }
    }
    for (const std::string& text : texts) {
        // Many of these texts hold control bytes or broken UTF-8, which PrintToString escapes in
        // the message.
        ASSERT_EQ(type_letter(text), type_by_list(text)) << ::testing::PrintToString(text);
        ASSERT_EQ(shape_named(text), shape_by_list(text)) << ::testing::PrintToString(text);
    }
}

// The fourth argument turns the guessing on. BLOCK is not in the list because it picks a pin's
// edge by its type, so there the positions may change.
TEST(auto_types, change_letters_but_never_positions) {
    const std::vector<std::string_view> names{"VCC", "gnd", "DDP", "VDDOUT", "PLLRC", "PA0", "x"};
    for (symbol_layout layout : {symbol_layout::DIL, symbol_layout::QUAD, symbol_layout::LINE}) {
        const testing::pins_in_order plain_pins("output", layout, names);
        const testing::pins_in_order typed_pins("output", layout, names, true);
        const symbol plain = testing::symbol_of(plain_pins);
        const symbol typed = testing::symbol_of(typed_pins);
        std::string letters;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const symbol_pin& a = plain.pins[i];
            const symbol_pin& b = typed.pins[i];
            EXPECT_EQ(std::tie(a.at.x, a.at.y, a.orientation), std::tie(b.at.x, b.at.y, b.orientation));
            EXPECT_EQ(plain.pins[i].type, 'P');
            letters += typed.pins[i].type;
        }
        EXPECT_EQ(letters, "WWBwPUU");
    }
}

}  // namespace
}  // namespace pinwright
