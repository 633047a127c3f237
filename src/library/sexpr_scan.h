#pragma once

#include <cstddef>
#include <string_view>

namespace pinwright {

// The s-expression scans a library's whole size goes through, since most of
// a library is the inside of its symbols. Only '"' opens and closes a
// string, and '\' escapes the byte after it there.

// From just inside a quoted string to just past its closing quote; false
// when the text ends first. Leaves `p` where it stopped.
bool skip_quoted(const char*& p, const char* end);

// From just inside a list to just past its closing parenthesis, stepping
// over strings; false when the text ends first.
bool skip_to_close(const char*& p, const char* end);

// For a text that ends inside the list opening at `from`: where the
// innermost "(" or '"' left open stands. Byte by byte, as it only runs
// to say where a broken library breaks.
std::size_t innermost_open(std::string_view text, std::size_t from);

}  // namespace pinwright
