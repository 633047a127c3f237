#include "library/library_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "library/kicad_sym.h"
#include "library/splice.h"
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

// The file `path` finally names. Renaming over a symbolic link would
// replace the link, so the write goes to what it points at instead.
int resolve_links(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec))) return 0;
        fs::path target = fs::read_symlink(path, ec);
        if (ec) return ec.value();
        if (target.is_relative()) target = fs::path(folder_of(path)) / target;
        path = target.string();
    }
    return ELOOP;
}

// Holds an exclusive lock on a folder while it lives. The folder, unlike
// the library, is never replaced by the rename, so every run locks the same
// thing; the lock is gone with the process, however it ends, and leaves no
// file behind.
class folder_lock {
public:
    int lock(const std::string& folder) {
        fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return errno;
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) return errno;
        return 0;
    }
    ~folder_lock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

// The whole of an existing library, mapped rather than read: a large
// library is mostly bytes that are kept, and a copy of it in fresh memory
// costs more than writing it out again. Runs of this program that could
// change it wait for the folder lock; another program that cut the file
// short meanwhile would end the run before its rename, the library as that
// program left it.
class library_text {
public:
    // 0, or the errno; a missing file reads as empty.
    int read(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT ? 0 : errno;
        int error = 0;
        struct stat info;
        if (::fstat(fd, &info) != 0) {
            error = errno;
        } else if (S_ISDIR(info.st_mode)) {
            error = EISDIR;
        } else if (info.st_size > 0) {
            size_ = static_cast<std::size_t>(info.st_size);
            void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (data == MAP_FAILED) {
                error = errno;
                size_ = 0;
            } else {
                data_ = static_cast<const char*>(data);
            }
        }
        ::close(fd);
        return error;
    }
    std::string_view text() const { return {data_, size_}; }
    ~library_text() {
        if (data_) ::munmap(const_cast<char*>(data_), size_);
    }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Exclusive creation ("x") never opens an existing file or follows a planted
// link, so the name only has to be unlikely, not secret.
std::FILE* create_beside(const std::string& target, std::string& path) {
    std::uint64_t state =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        static_cast<std::uint64_t>(::getpid()) << 32;
    for (int attempt = 0; attempt < 100; ++attempt) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        char suffix[16];
        char* end = std::to_chars(suffix, suffix + sizeof suffix, state >> 1, 16).ptr;
        path = folder_of(target) + ".pinwright-" +
               std::string(suffix, static_cast<std::size_t>(end - suffix)) + ".tmp";
        errno = 0;
        if (std::FILE* file = std::fopen(path.c_str(), "wx")) return file;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// What goes into the new file: a library of its own, or the old text with
// the symbol spliced in.
struct new_text {
    const format_rules& format;
    const symbol& sym;
    std::string_view old;  // empty for a new library
    splice at;
    std::int64_t version;  // of a new library, 0 for the format's first

    void write(text_sink& out) const {
        if (old.empty()) {
            format.write_library(out, sym, version);
            return;
        }
        out.use_crlf(at.crlf);
        out.write_through(old.substr(0, at.begin));
        format.write_symbol(out, sym, at);
        out.write_through(old.substr(at.end));
    }
};

// Writes and closes `file`; 0 on success, else the errno of the first failure.
int write_out(std::FILE* file, const new_text& text) {
    text_sink out(file);
    text.write(out);
    int error = out.flush() ? 0 : out.error();
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error;
}

// Puts the text in place of `target` all or nothing; 0 or an errno.
int replace_file(const std::string& target, const new_text& text) {
    std::string temporary;
    std::FILE* file = create_beside(target, temporary);
    if (!file) return errno != 0 ? errno : EIO;

    // Before any byte is written, so the new text is never readable by more
    // people than the library it replaces.
    std::error_code missing;
    const fs::file_status old = fs::status(target, missing);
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
        error = write_out(file, text);

    if (error == 0) {
        errno = 0;
        if (std::rename(temporary.c_str(), target.c_str()) == 0) return 0;
        error = errno;
    }
    std::remove(temporary.c_str());
    return error;
}

// An existing KiCad library keeps its own file version: asking for another
// release is refused rather than obeyed by halves.
std::optional<failure> other_release(const library_request& request, std::int64_t version) {
    if (request.format != library_format::kicad || request.kicad_release == 0) return std::nullopt;
    const int release = kicad_release(version);
    if (release == request.kicad_release) return std::nullopt;
    const std::string declared =
        version == 0 ? "no version" : "version " + std::to_string(version);
    return failure{failure_kind::cannot_add,
                   "it is a KiCad " + std::to_string(release) + " library (" + declared +
                       "), not KiCad " + std::to_string(request.kicad_release),
                   request.path};
}

}  // namespace

const format_rules& rules_for(library_format format) {
    return format == library_format::kicad ? kicad_format : legacy_format;
}

std::optional<failure> save_library(const library_request& request, const symbol& sym) {
    const auto written = [&](int error) -> std::optional<failure> {
        if (error == 0) return std::nullopt;
        return failure{failure_kind::cannot_write, reason(error), request.path};
    };
    std::string target = request.path;
    if (const int error = resolve_links(target)) return written(error);
    new_text text{rules_for(request.format), sym, {}, {}, kicad_file_version(request.kicad_release)};
    if (!request.add) return written(replace_file(target, text));

    folder_lock lock;
    if (const int error = lock.lock(folder_of(target))) return written(error);
    library_text existing;
    if (const int error = existing.read(target))
        return failure{failure_kind::cannot_add, reason(error), request.path};
    if (const std::string_view old = existing.text(); !old.empty()) {
        if (std::optional<failure> unreadable = text.format.find_place(old, sym.name, text.at)) {
            unreadable->file = request.path;
            return unreadable;
        }
        if (const std::optional<failure> other = other_release(request, text.at.version))
            return other;
        text.old = old;
    }
    return written(replace_file(target, text));
}

}  // namespace pinwright
