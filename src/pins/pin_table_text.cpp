/*
 * Turns a pin list into comma-separated table text without changing the list. One scan picks the
 * columns that at least one pin needs, and that selection drives the header and then the rows, so
 * headings and fields stay aligned. field_text gives a cell's bare text, and put_field alone
 * decides on quoting.
 */
#include "pins/pin_table_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pins/pin_table.h"
#include "symbol/pin_types.h"

namespace pinwright {

namespace {

using column = table_column;

// A field as the table reader takes it back: it drops the spaces around
// a plain field, skips a line that begins with '#' and reads a field that
// begins with '"' as quoted.
void put_field(std::string& out, std::string_view text, bool first) {
    // A '#' matters only in a line's first field, as only there does it begin the line. Empty text
    // counts as plain and leaves nothing between the commas.
    const bool plain = text.find_first_of(",\"") == std::string_view::npos &&
                       !text.starts_with(' ') && !text.ends_with(' ') &&
                       !(first && text.starts_with('#'));
    if (plain) {
        out += text;
        return;
    }
    out += '"';
    // An inner quote is doubled, so A"B is written as "A""B".
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

std::string_view side_word(char side) {
    for (const auto& [word, letter] : side_words)
        if (letter == side) return word;
    return "";
}

// NAME, then the type and shape where they are not the pin's own.
std::string alternates_text(const pin_request& pin, std::span<const pin_alternate> alternates) {
    std::string text;
    for (const pin_alternate& alternate : alternates) {
        if (!text.empty()) text += ' ';
        text += alternate.name;
        const bool own_type = alternate.type == 0 || alternate.type == pin.type;
        const bool own_shape = alternate.shape == pin.shape;
        // The first colon stands even when only the shape differs, which keeps the shape in third
        // place: NAME:TYPE, NAME::SHAPE or NAME:TYPE:SHAPE.
        if (!own_type || !own_shape) text += ':';
        if (!own_type) text += type_word(alternate.type);
        if (!own_shape) text.append(":").append(shape_of(alternate.shape).word);
    }
    return text;
}

std::string field_text(column c, const pin_list& list, std::size_t i) {
    const pin_request& pin = list.pins[i];
    switch (c) {
        case column::number:
            return std::string(pin.number);
        case column::name:
            return std::string(pin.name);
        case column::type:
            return std::string(pin.type != 0 ? type_word(pin.type) : "");
        case column::side:
            return std::string(side_word(pin.side));
        case column::shape:
            return std::string(pin.shape != pin_shape::line ? shape_of(pin.shape).word : "");
        case column::hidden:
            return pin.hidden ? "yes" : "";
        case column::unit:
            // Units count from 1, their names from 0, so a pin's unit must lie between 1 and the
            // number of names. With no names uses() leaves this column out.
            return std::string(list.units[pin.unit - 1u]);
        case column::alternates:
            return alternates_text(pin, list.alternates_by_pin().of(i));
    }
    return {};
}

// The unit and alternates tests look at the whole list but still need a pin to run: without pins
// no column is used and the table is a lone newline.
bool uses(column c, const pin_list& list) {
    return std::any_of(list.pins.begin(), list.pins.end(), [&](const pin_request& pin) {
        switch (c) {
            case column::number:
            case column::name:
                return true;
            case column::type:
                return pin.type != 0;
            case column::side:
                return pin.side != 0;
            case column::shape:
                return pin.shape != pin_shape::line;
            case column::hidden:
                return pin.hidden;
            case column::unit:
                return !list.units.empty();
            case column::alternates:
                return !list.alternates.empty();
        }
        return false;
    });
}

}  // namespace

std::string pin_table_text(const pin_list& list) {
    std::vector<column> used;
    std::string out;
    // c is both an index into the words and an enum value, so the two must keep the same order.
    for (std::size_t c = 0; c < table_column_words.size(); ++c) {
        if (!uses(static_cast<column>(c), list)) continue;
        out.append(used.empty() ? "" : ",").append(table_column_words[c]);
        used.push_back(static_cast<column>(c));
    }
    out += '\n';
    for (std::size_t k = 0; k < list.pins.size(); ++k) {
        // An empty line_order means the pins already stand in line order; otherwise entry k is the
        // index of the pin to print on row k.
        const std::size_t pin = list.line_order.empty() ? k : list.line_order[k];
        for (std::size_t i = 0; i < used.size(); ++i) {
            if (i > 0) out += ',';
            put_field(out, field_text(used[i], list, pin), i == 0);
        }
        out += '\n';
    }
    return out;
}

}  // namespace pinwright
