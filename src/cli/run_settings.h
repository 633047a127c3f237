#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/formats.h"
#include "symbol/geometry.h"
#include "symbol/symbol.h"

namespace pinwright {

// What one run's options say. The driver owns the only instance and turns
// it into the plain requests the symbol and library layers take.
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
    // --print_table: the pins are shown as a table, and no library written.
    bool print_table = false;
    // --package: the package of a vendor's device file that holds several.
    std::optional<std::string_view> package;
    // --units port: one unit for each port's pins, then one for the others.
    bool units_by_port = false;
    int start = 1;  // position of the first pin argument
    bool auto_types = false;
    bool quiet = false;
    bool klc = false;
    symbol_texts texts;
    // --kicad_version: the KiCad release (6 to 10) of a new .kicad_sym, 0
    // when not given.
    int kicad_release = 0;
};

}  // namespace pinwright
