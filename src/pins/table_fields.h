#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "base/text.h"
#include "pins/pin_table.h"

namespace pinwright {

// A line's fields, split at the table's separator; one more than the
// columns can be means too many. A field that begins with '"'
// runs to the next lone '"', "" standing for '"'; its text is written back
// over the line's own bytes, which it never outgrows.
struct fields {
    std::array<std::string_view, table_column_words.size() + 1> field;
    std::size_t count = 0;
    std::string_view error;  // why the line cannot be split, after `count` fields
};

// The separator of a table whose first line read is `first_line`.
char separator_of(std::string_view first_line);

// Splits `line` into `result`, which one table's lines share: clearing its
// views for each line would cost more than splitting most lines.
void split(std::span<char> line, char separator, fields& result);

// The fields split() finds in a line of no quote and no padding at a
// field's ends, as nearly every line is; false for any other line, which
// split() then reads. One pass over the line's words finds every separator
// in it, where a search for each field would read most words twice. The
// line is the first `size` bytes of `rest`, the table from there on, of
// which the words may read 7 bytes past the line: a table's last line or
// two, without them, go by split(). Inline, as the call would cost a
// table's line a fifth of its split.
inline bool split_plain(std::string_view rest, std::size_t size, char separator, fields& result) {
    if (rest.size() - size < 7) return false;
    // The bytes that may not begin or end a field here, each a bit.
    constexpr std::uint64_t one = 1;
    const std::uint64_t edges = one << ' ' | one << '"' | (separator == '\t' ? 0 : one << '\t');
    const auto at_edge = [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= '"' && (edges >> byte & 1) != 0;
    };
    std::size_t count = 0;
    std::size_t begin = 0;
    const auto field_to = [&](std::size_t end) {
        if (end > begin && (at_edge(rest[begin]) || at_edge(rest[end - 1]))) return false;
        result.field[count++] = rest.substr(begin, end - begin);
        begin = end + 1;
        return true;
    };
    for (std::size_t at = 0; at < size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, rest.data() + at, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        for (std::uint64_t found = bytes_of(word, separator); found != 0; found &= found - 1) {
            const std::size_t end = at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
            if (end >= size) break;
            // split() stops at one field too many, whatever follows it.
            if (count + 1 == result.field.size() || !field_to(end)) return false;
        }
    }
    if (!field_to(size)) return false;
    result.count = count;
    result.error = {};
    return true;
}

}  // namespace pinwright
