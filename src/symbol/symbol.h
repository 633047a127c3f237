#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/memory.h"
#include "symbol/geometry.h"
#include "symbol/pin_types.h"

namespace pinwright {

// One alternate function of a pin, which the schematic's user may pick in
// place of the pin's own name and type.
struct pin_alternate {
    std::string_view name;
    char type = 'P';  // a letter of pin_types.h
    pin_shape shape = pin_shape::line;
};

// The alternates of every pin, each pin's together, in pin order. An
// alternate's type 0 is the pin's own, whatever the layout makes it.
struct pin_alternates {
    std::span<const pin_alternate> all;
    // Where each pin's alternates end in `all`; empty when no pin has any.
    std::span<const std::uint32_t> ends;

    std::span<const pin_alternate> of(std::size_t pin) const {
        if (ends.empty()) return {};
        const std::size_t begin = pin == 0 ? 0 : ends[pin - 1];
        return all.subspan(begin, ends[pin] - begin);
    }
};

// One pin as the user gave it. `type` is a letter of pin_types.h, or 0
// when the pin's type comes from its name. A symbol keeps the request's
// pins as they are, so this is most of what it holds of a pin: its line
// and alternates are kept beside it, by its index, as few pins have them.
struct pin_request {
    std::string_view number;
    std::string_view name;
    char type = 0;
    // The edge asked for, 'L', 'R', 'T' or 'B' (left, right, top, bottom), or
    // 0 for the one the layout gives.
    char side = 0;
    pin_shape shape = pin_shape::line;
    bool hidden = false;
    std::uint16_t unit = 1;  // counted from 1, in symbol_request::unit_names
};

// The texts of a symbol's fields; empty ones are not given. They point at
// text even when empty, as the writers copy them with memcpy, which must not
// be handed a null pointer.
struct symbol_texts {
    std::string_view reference = "U";  // the prefix
    std::string_view footprint = "";
    std::string_view datasheet = "";
    std::string_view description = "";
    std::string_view keywords = "";
    std::string_view footprint_filters = "";  // patterns between spaces
};

// Everything a layout needs to draw a symbol; the texts and pins must
// outlive the symbol, which points into them.
struct symbol_request {
    std::string_view name;
    symbol_layout layout = symbol_layout::DIL;
    std::span<const pin_request> pins;
    bool auto_types = false;
    // The longest pin argument in bytes (at least 4), as the layouts size
    // their bodies by it.
    std::int64_t max_name_strlen = 4;
    symbol_texts texts = {};
    // KiCad's Library Conventions geometry (klc.h) instead of the layout's
    // own; BLOCK has no other.
    bool klc = false;
    // The units' names in unit order, from unit 1; empty for a symbol of
    // one unit that has no name.
    std::span<const std::string_view> unit_names = {};
    // A table's line of each pin, counted from 1; empty off a table.
    std::span<const std::uint32_t> lines = {};
    // By name as KiCad keeps them.
    pin_alternates alternates = {};

    // The table line of pin `i`, 0 off a table.
    std::uint32_t line_of(std::size_t i) const { return lines.empty() ? 0 : lines[i]; }
};

// A text the symbol shows beside its body.
struct symbol_field {
    std::string_view text;
    point at;
    std::int32_t size = 50;  // text height
    bool vertical = false;
    bool visible = true;
    char justify = 'C';  // 'L', 'C' or 'R'
};

struct rectangle {
    point start;
    point end;
};

// One unit's own drawing; units are numbered from 1.
struct symbol_unit {
    rectangle body;
    std::string_view name;  // empty when the units have no names
};

// What the layout decides of a pin. Its number, name, shape and unit are
// the request's pin of the same index.
struct symbol_pin {
    point at;                // the connection point
    char orientation = 'R';  // the way it runs from `at`: 'R', 'L', 'U' or 'D'
    char type = 'P';         // a letter of pin_types.h
    bool visible = true;
};

// One finished symbol: everything a library file says of it.
struct symbol {
    std::string_view name;
    symbol_field reference;
    symbol_field value;
    symbol_field footprint;
    symbol_field datasheet;
    std::string_view description;
    std::string_view keywords;
    std::vector<std::string_view> footprint_filters;
    std::int32_t pin_name_offset = 40;
    std::int32_t outline_width = 0;  // 0: the editor's default line
    bool filled = false;             // with the background colour
    std::vector<symbol_unit> units;
    std::int32_t pin_length = 0;  // of every pin
    // The request's pins, in its order: their numbers' order, or a table's
    // line order where its numbers are not all decimal.
    std::span<const pin_request> requested;
    // Pin for pin with `requested`.
    large_vector<symbol_pin> pins;
    // The request's alternates in the same runs, each with the type its pin
    // was drawn with where the request gave none; `alternates` views them.
    std::vector<pin_alternate> typed_alternates;
    pin_alternates alternates;
};

// Makes the symbol the request asks for, in its layout. A pin's type is the
// one the request gives, else classify_pin's. The refusal when a hidden pin
// has no pin to stand on (naming its table line) or the symbol's
// coordinates would go beyond what KiCad holds.
std::optional<failure> build_symbol(const symbol_request& request, symbol& result);

// BLOCK stands each pin a table hides on the first visible pin of its name
// and type in its unit, as no wire could reach it anywhere else; the first
// hidden pin (not no-connect) that has none, as an index into request.pins.
std::optional<std::size_t> lonely_hidden_pin(const symbol_request& request);

}  // namespace pinwright
