#include "library/library_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "library/kicad_sym.h"
#include "library/splice.h"
#include "library/text_sink.h"

namespace pinwright {

namespace {

std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// The failure names no file yet: save_library names the one asked for.
failure cannot(failure_kind kind, std::string why) { return {kind, std::move(why), {}, 0}; }
failure cannot(failure_kind kind, int error) { return cannot(kind, reason(error)); }

failure changed_meanwhile() {
    return cannot(failure_kind::cannot_add, "it changed while it was being read");
}

// KiCad's line reader refuses a longer line, its line feed included.
constexpr std::size_t longest_kicad_line = 1000000;

// The new file has to live in the library's own folder for the rename to
// replace it in one step.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What a signal handler needs to know, the one mutable state at namespace
// scope: a handler is given nothing but the signal, so the temporary file
// to remove and the mapping to patch must be found here. The path is
// written only while the signals that read it are blocked, and it is a
// plain buffer, as a handler may not allocate.
struct handler_state {
    char temporary[4096];  // the temporary file to remove; empty for none
    char* mapped;          // the library's mapping, [mapped, mapped + mapped_size)
    std::size_t mapped_size;
    std::size_t page_size;
    volatile std::sig_atomic_t lost_bytes;  // the mapped file was cut short
};
handler_state state{};

// The signals whose default ends the run, but for SIGKILL and SIGSTOP,
// which cannot be caught, SIGXFSZ and SIGBUS, which a save handles, and
// the faults of the program itself (SIGSEGV, SIGFPE, SIGILL).
constexpr int named_fatal_signals[] = {
    SIGINT,    SIGTERM,   SIGHUP,  SIGQUIT, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2,
    SIGPROF,   SIGVTALRM, SIGPIPE, SIGPOLL, SIGSYS,  SIGTRAP, SIGABRT,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Each of them and every real-time signal, whose number the C library
// decides at run time.
template <typename Visit>
void for_each_fatal_signal(Visit visit) {
    for (int signal : named_fatal_signals) visit(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal);
}

// The run dies of the signal, as whoever sent it expects, but first takes
// its temporary file with it.
extern "C" void on_interrupt(int signal) {
    if (state.temporary[0] != '\0') ::unlink(state.temporary);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    // Blocked until the handler returns, then the default action ends the run.
    ::raise(signal);
}

// A mapped page past the end of a file that shrank: the rest of the
// mapping reads as zeros from then on, and the run learns that the text
// it read is not the library's.
extern "C" void on_bus_error(int signal, siginfo_t* info, void*) {
    char* const address = static_cast<char*>(info->si_addr);
    if (state.mapped && address >= state.mapped && address < state.mapped + state.mapped_size) {
        const auto at = reinterpret_cast<std::uintptr_t>(address) & ~(state.page_size - 1);
        char* const page = reinterpret_cast<char*>(at);
        if (::mmap(page, static_cast<std::size_t>(state.mapped + state.mapped_size - page),
                   PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            state.lost_bytes = 1;
            return;
        }
    }
    // Not the library's: the fault happens again and ends the run as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
}

sigset_t interrupt_set() {
    sigset_t set;
    sigemptyset(&set);
    for_each_fatal_signal([&](int signal) { sigaddset(&set, signal); });
    return set;
}

// The signal handling of one save, undone when it ends: any signal that
// would end the run removes the temporary file first. A signal the caller
// ignores stays ignored (nohup). A file size limit reads as a failed write
// (EFBIG) rather than killing the run.
class signal_watch {
public:
    // `for_good`: the process ends with the save, and the handlers of the
    // signals that would end it stay (library_request::ends_process).
    explicit signal_watch(bool for_good)
        : old_(for_good ? nullptr : std::make_unique<struct sigaction[]>(NSIG)) {
        // One call a signal puts the handler in and reads the old action
        // back. They all wait meanwhile, so an ignored one has its action
        // back before it could arrive; one that came meanwhile is dropped
        // with it, as it would have been.
        const sigset_t all = interrupt_set();
        sigset_t previous;
        ::sigprocmask(SIG_BLOCK, &all, &previous);
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigfillset(&action.sa_mask);
        for_each_fatal_signal([&](int signal) {
            struct sigaction old;
            ::sigaction(signal, &action, &old);
            if (old.sa_handler == SIG_IGN) ::sigaction(signal, &old, nullptr);
            if (old_) old_[signal] = old;
        });
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &old_file_size_);
        struct sigaction bus {};
        bus.sa_sigaction = on_bus_error;
        bus.sa_flags = SA_SIGINFO;
        ::sigaction(SIGBUS, &bus, &old_bus_);
        state.page_size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    }
    ~signal_watch() {
        if (old_)
            for_each_fatal_signal([this](int signal) {
                if (old_[signal].sa_handler != SIG_IGN) ::sigaction(signal, &old_[signal], nullptr);
            });
        ::sigaction(SIGXFSZ, &old_file_size_, nullptr);
        ::sigaction(SIGBUS, &old_bus_, nullptr);
    }
    signal_watch(const signal_watch&) = delete;
    signal_watch& operator=(const signal_watch&) = delete;

private:
    // By signal number, kept only to be put back: on the heap, as 10 KiB of
    // stack would cost every run pages of their own.
    std::unique_ptr<struct sigaction[]> old_;
    struct sigaction old_file_size_;
    struct sigaction old_bus_;
};

// Holds an exclusive lock on a folder while it lives. The folder, unlike
// the library, is never replaced by the rename, so every run locks the same
// thing; the lock is gone with the process, however it ends, and leaves no
// file behind.
class folder_lock {
public:
    std::optional<failure> lock(const std::string& folder) {
        fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return cannot(failure_kind::cannot_write, errno);
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) return cannot(failure_kind::cannot_write, errno);
        return std::nullopt;
    }
    ~folder_lock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

// Only a regular file of one name can be replaced by a rename without harm:
// the rename would turn a device or a FIFO into a file, and leave the other
// names of a hard-linked file with the old text. Nothing when it can; else
// a failure of that kind.
std::optional<failure> cannot_replace(const struct stat& info, failure_kind kind) {
    if (S_ISDIR(info.st_mode)) return cannot(kind, EISDIR);
    if (!S_ISREG(info.st_mode)) return cannot(kind, "not a regular file");
    if (info.st_nlink > 1)
        return cannot(kind, "it has " + std::to_string(info.st_nlink) +
                                " links; the others would keep the old text");
    return std::nullopt;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The file a run read, as it was then; a change time is checked too, as
// a modification time can be set back.
struct file_identity {
    bool exists = false;
    struct stat info {};

    bool still_there(const std::string& path) const {
        struct stat now;
        if (::stat(path.c_str(), &now) != 0) return !exists && errno == ENOENT;
        return exists && now.st_dev == info.st_dev && now.st_ino == info.st_ino &&
               now.st_size == info.st_size && same_time(now.st_mtim, info.st_mtim) &&
               same_time(now.st_ctim, info.st_ctim);
    }
};

// The file `path` finally names. Renaming over a symbolic link would
// replace the link, so the write goes to what it points at instead.
// `found` tells what that name holds: no file (or none that can be looked
// at), or the file, which is no link.
std::optional<failure> resolve_links(std::string& path, file_identity& found) {
    for (int hops = 0; hops < 40; ++hops) {
        found.exists = ::lstat(path.c_str(), &found.info) == 0;
        if (!found.exists || !S_ISLNK(found.info.st_mode)) return std::nullopt;
        std::string target(256, '\0');
        ssize_t length;
        // A target that fills the buffer may go on: read it again into a larger one.
        while ((length = ::readlink(path.c_str(), target.data(), target.size())) ==
               static_cast<ssize_t>(target.size()))
            target.resize(target.size() * 2);
        if (length < 0) return cannot(failure_kind::cannot_write, errno);
        target.resize(static_cast<std::size_t>(length));
        path = target.starts_with('/') ? std::move(target) : folder_of(path) + target;
    }
    return cannot(failure_kind::cannot_write, ELOOP);
}

// The whole of an existing library, mapped rather than read: a large
// library is mostly bytes that are kept, and a copy of it in fresh memory
// costs more than writing it out again. Runs of this program that could
// change it wait for the folder lock; another program that changes it
// meanwhile is caught before the rename (file_identity), and one that cuts
// it short under the mapping leaves zeros behind (on_bus_error) rather
// than ending the run.
class library_text {
public:
    // Nothing, or why the library cannot be added to; a missing file reads
    // as empty.
    std::optional<failure> read(const std::string& path, file_identity& identity) {
        constexpr failure_kind kind = failure_kind::cannot_add;
        // Looked at before it is opened, as opening a device can act on it.
        if (::stat(path.c_str(), &identity.info) != 0)
            return errno == ENOENT ? std::nullopt : std::optional(cannot(kind, errno));
        if (std::optional<failure> refusal = cannot_replace(identity.info, kind)) return refusal;
        // Not blocking, in case a FIFO took its place meanwhile.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return cannot(kind, errno);
        std::optional<failure> refusal;
        if (::fstat(fd, &identity.info) != 0)
            refusal = cannot(kind, errno);
        else
            refusal = cannot_replace(identity.info, kind);
        // Write protection is its owner's word, as for cp; root may still write.
        if (!refusal && ::access(path.c_str(), W_OK) != 0 && errno == EACCES)
            refusal = cannot(kind, EACCES);
        identity.exists = true;
        if (!refusal && identity.info.st_size > 0) {
            const auto size = static_cast<std::size_t>(identity.info.st_size);
            // Not populated up front: a file that is no library is refused on
            // its first bytes, however large it is.
            void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (data == MAP_FAILED) {
                refusal = cannot(kind, errno);
            } else {
                state.mapped = static_cast<char*>(data);
                state.mapped_size = size;
                state.lost_bytes = 0;
            }
        }
        ::close(fd);
        return refusal;
    }
    std::string_view text() const { return {state.mapped, state.mapped_size}; }
    ~library_text() {
        if (state.mapped) ::munmap(state.mapped, state.mapped_size);
        state.mapped = nullptr;
        state.mapped_size = 0;
    }
};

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
        out.use_line_end(at.crlf, at.cr_only);
        out.write_through(old.substr(0, at.begin));
        format.write_symbol(out, sym, at);
        out.write_through(old.substr(at.end));
    }
};

// Whether the finished file at `fd` holds a line longer than KiCad's line
// reader takes: `limit` bytes with its line feed, one less for a last line
// without. Read back, not mapped, so the check costs no memory. A line that
// long holds a whole window of a quarter of the limit, so a look into each
// such window, a block or so, settles a library of ordinary lines; only a
// window without a line feed calls for counting every line.
bool written_line_over(int fd, std::size_t limit) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || static_cast<std::size_t>(info.st_size) < limit) return false;
    const auto size = static_cast<std::size_t>(info.st_size);
    // Not on the stack, where it would cost every run a page of its own.
    constexpr std::size_t block_size = 65536;
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(block_size);
    char* const block = buffer.get();
    const auto read_at = [&](std::size_t at, std::size_t length) -> std::size_t {
        const ssize_t n = ::pread(fd, block, std::min(block_size, length), static_cast<off_t>(at));
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    };
    const std::size_t window = limit / 4;
    for (std::size_t at = 0; at < size; at += window) {
        const std::size_t stop = std::min(at + window, size);
        std::size_t looked = at;
        while (looked < stop) {
            const std::size_t n = read_at(looked, std::min<std::size_t>(4096, stop - looked));
            if (n == 0 || std::memchr(block, '\n', n)) break;
            looked += n;
        }
        if (looked < stop) continue;
        // A window without a line feed: count every line.
        std::size_t line = 0;
        for (std::size_t from = 0; from < size;) {
            const std::size_t n = read_at(from, size - from);
            if (n == 0) break;
            for (const char *p = block, *end = block + n; p != end;) {
                const char* feed = static_cast<const char*>(
                    std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (!feed) {
                    line += static_cast<std::size_t>(end - p);
                    break;
                }
                if (line + static_cast<std::size_t>(feed - p) + 1 > limit) return true;
                line = 0;
                p = feed + 1;
            }
            if (line >= limit) return true;
            from += n;
        }
        return false;
    }
    return false;
}

// The temporary file beside the target: removed unless it was renamed
// into place, however the run leaves this scope, and by the signal
// handler if the run is interrupted meanwhile.
class temporary_file {
public:
    // Exclusive creation never opens an existing file or follows a planted
    // link, so the name only has to be unlikely, not secret. Opened to be
    // read back as well, for the line check. Null with errno set when no
    // file could be made.
    std::FILE* create(const std::string& target) {
        std::uint64_t name_bits =
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            static_cast<std::uint64_t>(::getpid()) << 32;
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_bits = name_bits * 6364136223846793005u + 1442695040888963407u;
            char suffix[16];
            char* end = std::to_chars(suffix, suffix + sizeof suffix, name_bits >> 1, 16).ptr;
            path_ = folder_of(target) + ".pinwright-" +
                    std::string(suffix, static_cast<std::size_t>(end - suffix)) + ".tmp";
            if (path_.size() >= sizeof state.temporary) {
                errno = ENAMETOOLONG;
                return nullptr;
            }
            const blocked guard;
            errno = 0;
            if (std::FILE* file = std::fopen(path_.c_str(), "w+x")) {
                std::memcpy(state.temporary, path_.c_str(), path_.size() + 1);
                return file;
            }
            if (errno != EEXIST) return nullptr;
        }
        return nullptr;
    }
    // The file is no longer this object's once it succeeds.
    std::optional<failure> rename_to(const std::string& target) {
        const blocked guard;
        errno = 0;
        if (std::rename(path_.c_str(), target.c_str()) != 0)
            return cannot(failure_kind::cannot_write, errno);
        state.temporary[0] = '\0';
        return std::nullopt;
    }
    ~temporary_file() {
        // Only this thread writes the path: when there is none, the
        // handler has nothing to be kept in step with.
        if (state.temporary[0] == '\0') return;
        const blocked guard;
        ::unlink(state.temporary);
        state.temporary[0] = '\0';
    }

private:
    // The interrupt signals wait while the handler's path is out of step
    // with the file.
    struct blocked {
        blocked() {
            const sigset_t set = interrupt_set();
            ::sigprocmask(SIG_BLOCK, &set, &previous);
        }
        ~blocked() { ::sigprocmask(SIG_SETMASK, &previous, nullptr); }
        sigset_t previous;
    };
    std::string path_;
};

// The value of the extended attribute `name` of `path`, or nothing.
std::optional<std::string> attribute(const std::string& path, const char* name) {
    std::string value;
    for (;;) {
        const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
        if (size < 0) return std::nullopt;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) return std::nullopt;  // grown meanwhile: ask again
    }
}

// The names of the extended attributes of `path`, each ending in a NUL,
// none where the file system keeps none; nothing when they cannot be read.
std::optional<std::string> attribute_names(const std::string& path) {
    std::string names;
    for (;;) {
        const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
        if (size < 0 && errno != ENOTSUP) return std::nullopt;
        if (size <= 0) return names;
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return names;
        }
        if (errno != ERANGE) return std::nullopt;  // grown meanwhile: ask again
    }
}

constexpr const char* access_list = "system.posix_acl_access";

// Gives the temporary file `fd` what says who may use the library at
// `path`: its owner where the process may set it, its mode, its access
// list and its user attributes, before any byte is written, so the new
// text is never open to more people, or fewer, than the old. Nothing, or
// why not. Security labels go over where the system lets them, and are
// otherwise the system's to give.
std::optional<failure> take_on_access(int fd, const std::string& path, const struct stat& info,
                                      const library_request& request) {
    constexpr failure_kind kind = failure_kind::cannot_write;
    // The owner goes first, as a change of owner may clear mode bits.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), info.st_gid) != 0) {
        // Neither owner nor group is the process's to give: the file stays its own.
    }
    if (::fchmod(fd, info.st_mode & 07777) != 0) return cannot(kind, errno);
    const failure refusal = cannot(kind, "its access list cannot be kept");
    const std::optional<std::string> names = attribute_names(path);
    if (!names) return refusal;
    bool listed = false;
    for (std::size_t at = 0; at < names->size(); at += std::strlen(names->c_str() + at) + 1) {
        const char* const name = names->c_str() + at;
        const std::string_view word(name);
        const bool needed = word == access_list || word.starts_with("user.");
        if (!needed && !word.starts_with("security.")) continue;
        listed = listed || word == access_list;
        const std::optional<std::string> value = attribute(path, name);
        const bool kept =
            value && request.set_attribute(fd, name, value->data(), value->size(), 0) == 0;
        if (needed && !kept) return refusal;
    }
    // Else one the folder's default access list gave the new file goes.
    if (!listed && ::fremovexattr(fd, access_list) != 0 && errno != ENODATA && errno != ENOTSUP)
        return refusal;
    return std::nullopt;
}

// Writes, syncs and closes `file`; nothing on success, else the first
// failure. `too_long` tells whether the text written has a line KiCad
// cannot read.
std::optional<failure> write_out(std::FILE* file, const new_text& text, int (*sync)(int),
                                 bool& too_long) {
    text_sink out(file);
    text.write(out);
    int error = out.flush() ? 0 : out.error();
    if (error == 0) too_long = written_line_over(::fileno(file), longest_kicad_line);
    // Without it a crash soon after the rename can leave the name on an
    // empty file: the rename may reach the disk before the bytes do.
    if (error == 0 && !too_long && sync(::fileno(file)) != 0) error = errno != 0 ? errno : EIO;
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (error != 0) return cannot(failure_kind::cannot_write, error);
    return std::nullopt;
}

// Makes the rename into `folder` last. A folder that cannot be opened, or
// whose file system cannot sync a folder (EINVAL), has only the rename to
// rely on.
std::optional<failure> sync_folder(const std::string& folder, int (*sync)(int)) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const int error = sync(fd) == 0 || errno == EINVAL ? 0 : errno != 0 ? errno : EIO;
    ::close(fd);
    // The new library is in place by now: the message must not say the old
    // one was kept.
    if (error != 0)
        return cannot(failure_kind::cannot_write,
                      "saved, but it may not outlive a crash: " + reason(error));
    return std::nullopt;
}

// Puts the text in place of `target` all or nothing; nothing, or why not.
// `old` is the file as it was looked at; when its text was `read`, it must
// still be there, unchanged, when the new one takes its place, and a text
// KiCad could not read back is a library that cannot be added to.
std::optional<failure> replace_file(const std::string& target, const new_text& text,
                                    const file_identity& old, bool read,
                                    const library_request& request) {
    constexpr failure_kind kind = failure_kind::cannot_write;
    temporary_file temporary;
    std::FILE* file = temporary.create(target);
    if (!file) return cannot(kind, errno);
    const int fd = ::fileno(file);

    std::optional<failure> failed =
        old.exists ? take_on_access(fd, target, old.info, request) : std::nullopt;
    // The text arrives in large blocks already; stdio's own buffer would
    // only split them.
    std::setvbuf(file, nullptr, _IONBF, 0);
    bool too_long = false;
    if (failed)
        std::fclose(file);
    else
        failed = write_out(file, text, request.sync, too_long);
    if (read && (state.lost_bytes || !old.still_there(target))) return changed_meanwhile();
    if (failed) return failed;
    if (too_long)
        return cannot(read ? failure_kind::cannot_add : kind,
                      "KiCad cannot read lines over 1,000,000 bytes");
    if (std::optional<failure> unrenamed = temporary.rename_to(target)) return unrenamed;
    return sync_folder(folder_of(target), request.sync);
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

const format_rules& format_rules_for(library_format format) {
    return format == library_format::kicad ? kicad_format : legacy_format;
}

namespace {

std::optional<failure> save(const library_request& request, const symbol& sym) {
    const signal_watch watch(request.ends_process);
    std::string target = request.path;
    file_identity found;
    if (std::optional<failure> unresolved = resolve_links(target, found)) return unresolved;
    new_text text{
        format_rules_for(request.format), sym, {}, {}, kicad_file_version(request.kicad_release)};
    if (!request.add) {
        if (found.exists)
            if (std::optional<failure> refusal =
                    cannot_replace(found.info, failure_kind::cannot_write))
                return refusal;
        return replace_file(target, text, found, false, request);
    }

    folder_lock lock;
    if (std::optional<failure> unlocked = lock.lock(folder_of(target))) return unlocked;
    file_identity old;
    library_text existing;
    if (std::optional<failure> refusal = existing.read(target, old)) return refusal;
    if (const std::string_view library = existing.text(); !library.empty()) {
        std::optional<failure> unreadable = text.format.find_place(library, sym.name, text.at);
        if (state.lost_bytes) return changed_meanwhile();
        if (unreadable) return unreadable;
        if (std::optional<failure> other = other_release(request, text.at.version)) return other;
        text.old = library;
    }
    return replace_file(target, text, old, true, request);
}

}  // namespace

std::optional<failure> save_library(const library_request& request, const symbol& sym) {
    std::optional<failure> failed = save(request, sym);
    if (failed) failed->file = request.path;
    return failed;
}

}  // namespace pinwright
