#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pinwright {

// The values match the numbers the help text and users know the layouts by.
enum class symbol_layout { DIL = 0, QUAD = 1, LINE = 2 };

// The two library formats KiCad reads: EESchema's legacy ".lib" and KiCad
// 6's ".kicad_sym".
enum class library_format { legacy, kicad6 };

// Everything one run learns from its command line. The driver owns the only
// instance; the other pieces read it or fill in their own fields.
struct run_settings {
    symbol_layout type = symbol_layout::DIL;
    std::string_view name = "output";
    std::string libname = "output.lib";  // the library file
    library_format format = library_format::legacy;
    // With --library the symbol joins the library libname names, replacing
    // only a symbol of its own name; without it <name>.lib is made anew.
    bool add_to_library = false;
    // With --pins the pins come from this table ("-" for standard input)
    // instead of the command line.
    std::optional<std::string_view> pin_table;
    int start = 1;                 // position of the first pin argument
    int pins = 0;                  // pin count (pairs, for a numbered list)
    unsigned max_name_strlen = 4;  // longest pin argument in bytes, at least 4
    bool numbered = false;         // pins given as number/name pairs
    bool auto_types = false;
    bool quiet = false;
};

}  // namespace pinwright
