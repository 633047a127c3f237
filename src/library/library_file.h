#pragma once

#include <sys/xattr.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/failure.h"
#include "library/formats.h"
#include "symbol/symbol.h"

namespace pinwright {

// Which file a symbol goes to, and how.
struct library_request {
    std::string path;
    library_format format = library_format::legacy;
    // The symbol joins the library `path` names, replacing only a symbol of
    // its own name; otherwise the file becomes a new library of it alone.
    bool add = false;
    // The KiCad release asked for (6 to 10), 0 for none: the file version
    // of a new .kicad_sym library, which an existing one must already have.
    int kicad_release = 0;
    // The process ends once the save returns, so the handlers it gives the
    // signals that would end the run may stay: with no temporary file left
    // they end it as it would have ended, and putting each back costs a
    // system call. Those of SIGXFSZ and SIGBUS go back all the same.
    bool ends_process = false;
    // Makes a written file, or a folder's entries, last through a crash: 0,
    // or -1 with errno set. A test puts a failing one in its place.
    int (*sync)(int fd) = ::fsync;
    // Gives the new file one of the old one's extended attributes (its
    // access list, a user attribute), as fsetxattr does; a test puts a
    // failing one in its place.
    int (*set_attribute)(int fd, const char* name, const void* value, std::size_t size,
                         int flags) = ::fsetxattr;
};

// Saves the symbol all or nothing: the new text goes into a temporary file
// beside the file the path finally names (through any symbolic links),
// which then replaces it in one rename, keeping its permission bits. The
// file is on the disk before the rename and the rename after it, so a
// crash leaves the old library or the new one, never an empty file. When
// adding, the new text is the existing library with the symbol added or
// put in place of its namesake, every other byte kept. Runs adding to one
// library take turns, each reading what the one before it left. On failure
// nothing is left behind and the failure names the request's path.
std::optional<failure> save_library(const library_request& request, const symbol& sym);

}  // namespace pinwright
