#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/failure.h"
#include "library/formats.h"
#include "library/splice.h"
#include "library/text_sink.h"
#include "symbol/symbol.h"

namespace pinwright {

// KiCad 6's symbol library format, written exactly as KiCad 6 itself saves
// the symbol, so a library made here and one KiCad saved stay alike.

// A new library holding this one symbol.
void write_kicad_library(text_sink& out, const symbol& sym);

// The symbol's "(symbol ...)" text for its place in an existing library,
// indented as at a library's top level.
void write_kicad_symbol(text_sink& out, const symbol& sym, const splice& at);

// Where the symbol `name` goes in an existing library: over the first
// top-level symbol of that name, or else before the library's closing
// parenthesis; also the version the library declares. The failure, with
// the line where the text breaks, when it is not one well-formed library.
std::optional<failure> find_kicad_place(std::string_view library, std::string_view name,
                                        splice& at);

// The symbol name as KiCad stores it: "\", "/" and ":" are written
// {backslash}, {slash} and {colon}.
std::string kicad_symbol_name(std::string_view name);

// A legacy pin name in KiCad 6's overbar notation: "~" toggles an overbar,
// written "~{...}"; "~~" is a literal "~".
std::string kicad_pin_name(std::string_view name);

}  // namespace pinwright
