#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/failure.h"
#include "library/splice.h"
#include "library/text_sink.h"
#include "symbol/symbol.h"

namespace pinwright {

// The two library formats KiCad reads: EESchema's legacy ".lib" and the
// ".kicad_sym" of KiCad 6 and later.
enum class library_format { legacy, kicad };

// What the library file needs of a format. None of them computes anything
// of the symbol: they print what it says, or find where it goes.
struct format_rules {
    // A new library holding this one symbol, of that file version (0: the
    // format's first; the legacy format has one).
    void (*write_library)(text_sink& out, const symbol& sym, std::int64_t version);
    // Where the symbol named `name` goes in an existing library; the
    // failure (a cannot_add one) when the text is not a library of the
    // format or the name cannot go in it.
    std::optional<failure> (*find_place)(std::string_view library, std::string_view name,
                                         splice& at);
    // The symbol's text for that place.
    void (*write_symbol)(text_sink& out, const symbol& sym, const splice& at);
};

extern const format_rules legacy_format;
extern const format_rules kicad_format;

const format_rules& format_rules_for(library_format format);

}  // namespace pinwright
