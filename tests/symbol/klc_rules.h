#pragma once

// KiCad's Library Conventions as properties of a finished symbol, for the
// --klc geometry and the BLOCK layout.

#include <string>

#include "symbol/symbol.h"

namespace pinwright::testing {

// The edge a pin stands on by the way it points: 'L', 'R', 'T' or 'B'.
char edge_of(const symbol_pin& pin);

// Every rule the symbol breaks, one line each; empty when it breaks none.
// S3.1 body centred, corners on the 50 grid; S3.2 50-mil fields; S3.3 a
// 10-mil filled outline; S3.6 pin-name offset 20; S4.1 connection points on
// the 100 grid, one pin length for the longest number, pins 100 from the
// corners; no two visible pins at one point; visible pins outside the body
// and hidden unconnected ones inside it; no pin name over another, over a
// field or beyond the body, facing names 100 apart, a side's name and a top
// or bottom one it reaches under 25 apart.
std::string klc_breaches(const symbol& sym);

// The same for a unit of a symbol whose pins all have this length, the one
// its longest number anywhere asks for.
std::string klc_breaches(const symbol& sym, std::int32_t length);

}  // namespace pinwright::testing
