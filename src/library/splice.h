#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pinwright {

// Where a symbol's text goes in an existing library: the old bytes
// [begin, end) give way to it, and everything else is kept as it is.
struct splice {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool replaces = false;      // over the old text of a symbol of the same name
    bool break_before = false;  // a line break goes before the symbol's text
    bool break_after = false;   // and one after it
    bool crlf = false;          // the library's lines end in CR LF
    bool cr_only = false;       // or in a lone CR: it holds no LF at all
    // The file version a KiCad library declares, 0 when it declares none.
    std::int64_t version = 0;
    // What stands before a KiCad library's top-level symbols on their lines,
    // empty when it has none that begins a line.
    std::string_view indent;
};

}  // namespace pinwright
