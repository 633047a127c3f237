#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace pinwright {

// What the writers of KiCad 6 to 10 do differently when they save a symbol.
// Versions between two releases come from development builds and are
// written as the release before them wrote.

enum class pin_order {
    number_text,  // by number as text, byte by byte (1, 10, 11, 2, ...)
    position,     // left to right, then top to bottom
    number,       // by number, digit runs by their value (1, 2, ..., 10)
};

enum class symbol_order {
    by_family,  // by name, each derived symbol after the one it extends
    by_depth,   // the root symbols by name, then those one step derived, ...
};

struct kicad_dialect {
    int release;
    std::int64_t version;       // the one its writer declares
    std::string_view indent;    // of a new library's symbols, one step
    bool laid_out;              // each list on its own line (KiCad's newer formatter)
    bool property_ids;          // "(id N)" on properties
    bool stroke_color;          // "(color 0 0 0 0)" in strokes
    bool description_property;  // a "Description" property, not "ki_description"
    bool simulation;            // "(exclude_from_sim no)"
    bool hide_yes_on_pins;      // "(hide yes)" on pins, not a bare "hide"
    bool hide_yes_on_fields;    // "(hide yes)" in a property's effects, not "hide"
    bool embedded_fonts;        // "(embedded_fonts no)" closes the symbol
    bool unit_names;            // "(unit_name ...)" in a named unit's sub-symbol
    // "(in_pos_files yes) (duplicate_pin_numbers_are_jumpers no)" on the
    // symbol, "(show_name no) (do_not_autoplace no)" on each property, and a
    // hidden property's "(hide yes)" at property level, not in its effects.
    bool placement_flags;
    pin_order pins;
    symbol_order symbols;
    // A new symbol goes where this KiCad's save would put it when the
    // library is in that order. KiCad 6 libraries get it last, as every
    // release before 1.7 added it.
    bool insert_in_order;
};

// Each release as its writer and the libraries it saved show it, oldest
// first. A new release is one more row (and writer code only for a new kind
// of token).
inline constexpr kicad_dialect kicad_dialects[] = {
    {.release = 6,
     .version = 20211014,
     .indent = "  ",
     .laid_out = false,
     .property_ids = true,
     .stroke_color = true,
     .description_property = false,
     .simulation = false,
     .hide_yes_on_pins = false,
     .hide_yes_on_fields = false,
     .embedded_fonts = false,
     .unit_names = false,
     .placement_flags = false,
     .pins = pin_order::number_text,
     .symbols = symbol_order::by_family,
     .insert_in_order = false},
    {.release = 7,
     .version = 20220914,
     .indent = "  ",
     .laid_out = false,
     .property_ids = false,
     .stroke_color = false,
     .description_property = false,
     .simulation = false,
     .hide_yes_on_pins = false,
     .hide_yes_on_fields = false,
     .embedded_fonts = false,
     .unit_names = true,
     .placement_flags = false,
     .pins = pin_order::number_text,
     .symbols = symbol_order::by_family,
     .insert_in_order = true},
    {.release = 8,
     .version = 20231120,
     .indent = "\t",
     .laid_out = true,
     .property_ids = false,
     .stroke_color = false,
     .description_property = true,
     .simulation = true,
     .hide_yes_on_pins = false,
     .hide_yes_on_fields = true,
     .embedded_fonts = false,
     .unit_names = true,
     .placement_flags = false,
     .pins = pin_order::number_text,
     .symbols = symbol_order::by_depth,
     .insert_in_order = true},
    {.release = 9,
     .version = 20241209,
     .indent = "\t",
     .laid_out = true,
     .property_ids = false,
     .stroke_color = false,
     .description_property = true,
     .simulation = true,
     .hide_yes_on_pins = true,
     .hide_yes_on_fields = true,
     .embedded_fonts = true,
     .unit_names = true,
     .placement_flags = false,
     .pins = pin_order::position,
     .symbols = symbol_order::by_depth,
     .insert_in_order = true},
    {.release = 10,
     .version = 20251024,
     .indent = "\t",
     .laid_out = true,
     .property_ids = false,
     .stroke_color = false,
     .description_property = true,
     .simulation = true,
     .hide_yes_on_pins = true,
     .hide_yes_on_fields = true,
     .embedded_fonts = true,
     .unit_names = true,
     .placement_flags = true,
     .pins = pin_order::number,
     .symbols = symbol_order::by_depth,
     .insert_in_order = true},
};

// The newest file version written by a KiCad known here.
inline constexpr std::int64_t newest_kicad_version = std::rbegin(kicad_dialects)->version;

// The dialect of a library of that file version (KiCad 6's for 0).
const kicad_dialect& dialect_of(std::int64_t version);

// The file version KiCad `release` writes; 0 for a release not in the table.
std::int64_t kicad_file_version(int release);

// The KiCad release whose writer a library of that file version takes
// after (6 for none).
int kicad_release(std::int64_t version);

// The releases of the table in order, `between` each two but the last two,
// which `last` joins: "6, 7, 8, 9 or 10", "6|7|8|9|10".
std::string kicad_releases(std::string_view between, std::string_view last);

}  // namespace pinwright
