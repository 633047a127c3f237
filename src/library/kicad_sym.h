#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "library/formats.h"
#include "library/kicad_dialect.h"
#include "library/splice.h"
#include "library/text_sink.h"
#include "symbol/symbol.h"

namespace pinwright {

// The symbol library format of KiCad 6 and later. Each KiCad writes the
// file version of its own release; a symbol is written exactly as the
// KiCad of the library's version saves it, so that its next save there
// changes nothing.

// A new library of that file version (0: KiCad 6's) holding this one
// symbol, laid out as that KiCad lays out a new file.
void write_kicad_library(text_sink& out, const symbol& sym, std::int64_t version);

// The symbol's "(symbol ...)" text for its place in an existing library of
// the splice's version, indented as the library's top-level symbols are.
void write_kicad_symbol(text_sink& out, const symbol& sym, const splice& at);

// The same text with every pin printed list by list, rather than copied
// from the text of the first: what the copy is held to.
void write_kicad_symbol_by_list(text_sink& out, const symbol& sym, const splice& at);

// Where the symbol `name` goes in an existing library: over the first
// top-level symbol of that name; else, when the library's symbols stand in
// the order its KiCad saves them, where that order puts it; else before the
// library's closing parenthesis. Also the version the library declares and
// the indent of its symbols. The failure, with the line where the text
// breaks, when it is not one well-formed library; also for a version that
// is not a number, or one newer than any KiCad known here.
std::optional<failure> find_kicad_place(std::string_view library, std::string_view name,
                                        splice& at);

// The symbol name as KiCad stores it: "\", "/" and ":" are written
// {backslash}, {slash} and {colon}.
std::string kicad_symbol_name(std::string_view name);

}  // namespace pinwright
