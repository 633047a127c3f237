#include "library/library_file.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "library/eeschema.h"
#include "library/text_sink.h"

namespace pinwright {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// The new file has to live in the library's own folder for the rename to
// replace it in one step.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Exclusive creation ("x") never opens an existing file or follows a planted
// link, so the name only has to be unlikely, not secret.
std::FILE* create_beside(const std::string& libname, std::string& path) {
    std::uint64_t state =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        char suffix[16];
        char* end = std::to_chars(suffix, suffix + sizeof suffix, state >> 1, 16).ptr;
        path = folder_of(libname) + ".pinwright-" +
               std::string(suffix, static_cast<std::size_t>(end - suffix)) + ".tmp";
        errno = 0;
        if (std::FILE* file = std::fopen(path.c_str(), "wx")) return file;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// Writes and closes `file`; 0 on success, else the errno of the first failure.
int write_out(std::FILE* file, const symbol& sym) {
    text_sink out(file);
    write_library(out, sym);
    int error = out.flush() ? 0 : out.error();
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

}  // namespace

std::optional<std::string> save_library(const std::string& libname, const symbol& sym) {
    std::string temporary;
    std::FILE* file = create_beside(libname, temporary);
    if (!file) return reason(errno);

    // Before any byte is written, so the new text is never readable by more
    // people than the library it replaces.
    std::error_code missing;
    const fs::file_status old = fs::status(libname, missing);
    std::error_code ec;
    if (fs::is_regular_file(old))
        fs::permissions(temporary, old.permissions(), fs::perm_options::replace, ec);

    // The text arrives in large blocks already; stdio's own buffer would
    // only split them.
    std::setvbuf(file, nullptr, _IONBF, 0);
    int error = ec ? ec.value() : 0;
    if (error != 0)
        std::fclose(file);
    else
        error = write_out(file, sym);

    if (error == 0) {
        errno = 0;
        if (std::rename(temporary.c_str(), libname.c_str()) == 0) return std::nullopt;
        error = errno;
    }
    std::remove(temporary.c_str());
    return reason(error);
}

}  // namespace pinwright
