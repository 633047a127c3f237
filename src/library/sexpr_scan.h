#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pinwright {

// The s-expression scans a library's whole size goes through, since most of
// a library is the inside of its symbols. They read the text as KiCad's
// own reader does: lines end at LF only; only '"' opens and closes a
// string, '\' escapes the byte after it there, and a string ends with its
// line; a line whose first non-blank byte is '#' is a comment, white space
// to the reader, while a '#' after other text on its line is an atom's.

// Whether the '#' at `at` begins a comment line.
bool opens_comment(std::string_view text, std::size_t at);

// From just inside a quoted string to just past its closing quote; false
// when its line or the text ends first. Leaves `p` where it stopped.
bool skip_quoted(const char*& p, const char* end);

// From just inside a list to just past its closing parenthesis, stepping
// over strings and comment lines; false when the text ends first.
bool skip_to_close(const char*& p, const char* end);

// The bytes that steer the scan in 64 bytes of text, the byte at offset i
// marked by bit i.
struct scan_marks {
    std::uint64_t quote, escape, line_feed, hash, open, close;
};

// The marks of the 64 bytes from `p`: by SSE2 compares where the machine
// has them, else eight bytes at a time in plain integers. Both are here so
// that each can be held to the other.
scan_marks marks_of(const char* p);
scan_marks marks_of_portable(const char* p);

// For a text that ends inside the list opening at `from`: where the
// innermost "(" or '"' left open stands. Byte by byte, as it only runs
// to say where a broken library breaks.
std::size_t innermost_open(std::string_view text, std::size_t from);

}  // namespace pinwright
