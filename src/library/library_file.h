#pragma once

#include <optional>
#include <string>

#include "run_settings.h"
#include "symbol/symbol.h"

namespace pinwright {

struct save_failure {
    // The existing library could not be read as one (it is left as it was);
    // otherwise the new one could not be written.
    bool unreadable = false;
    std::string reason;
};

// Saves the symbol to settings.libname all or nothing: the new text goes
// into a temporary file beside the file the path finally names (through
// any symbolic links), which then replaces it in one rename, keeping its
// permission bits. Without settings.add_to_library that text is a new
// library of this one symbol; with it, the existing library with the
// symbol added or put in place of its namesake, every other byte kept.
// Runs adding to one library take turns, each reading what the one before
// it left. On failure nothing is left behind and the reason is returned.
std::optional<save_failure> save_library(const run_settings& settings, const symbol& sym);

}  // namespace pinwright
