#pragma once

#include <cstdint>
#include <string_view>

#include "library/text_sink.h"
#include "symbol/symbol.h"

namespace pinwright {

// The lines of an EESchema 2.3 library holding one symbol. These only print
// what the symbol already says.

void write_header(text_sink& out, const symbol& sym);

// One pin line; `shape` is written a character at a time, each followed by a
// space.
void draw_pin(text_sink& out, std::int32_t number, std::int32_t x, std::int32_t y, char orientation,
              std::string_view pin_name, char electrical_type, std::string_view shape,
              std::int32_t d);

void write_trailer(text_sink& out);

// Header, every pin, trailer.
void write_library(text_sink& out, const symbol& sym);

}  // namespace pinwright
