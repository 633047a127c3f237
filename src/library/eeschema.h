#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "library/formats.h"
#include "library/splice.h"
#include "library/text_sink.h"
#include "symbol/symbol.h"

namespace pinwright {

// The lines of an EESchema 2.3 library holding one symbol. These only print
// what the symbol already says.

// The line of a pin as the request gave it and the layout drew it, every
// pin `length` long.
void draw_pin(text_sink& out, const pin_request& given, const symbol_pin& pin, std::int32_t length);

// Header, every pin, trailer: a new library of this one symbol.
void write_library(text_sink& out, const symbol& sym);

// The symbol's text for its place in an existing library: its lines from
// DEF to ENDDEF, with the comment lines before them when it is added.
void write_legacy_symbol(text_sink& out, const symbol& sym, const splice& at);

// Where the symbol `name` goes in an existing legacy library: over the DEF
// to ENDDEF lines of the first symbol of that name, or else after the last
// ENDDEF line (before "#End Library" when there is none). The reason when
// the library cannot be read that way or `name` is another symbol's alias.
std::optional<failure> find_legacy_place(std::string_view library, std::string_view name,
                                         splice& at);

}  // namespace pinwright
