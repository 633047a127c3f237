#pragma once

#include <optional>
#include <string>

#include "symbol/symbol.h"

namespace pinwright {

// Writes the library to `libname` (a path relative to the current folder)
// all or nothing: the text goes into a new file beside it, which replaces
// `libname` only once it is complete. A replaced library keeps its
// permission bits; a new one gets those of a plain creation. On failure the
// partial file is removed and the system's reason is returned.
std::optional<std::string> save_library(const std::string& libname, const symbol& sym);

}  // namespace pinwright
