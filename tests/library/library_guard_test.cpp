// What a library path may name besides a library of its own, and what may
// happen to it during a run: nodes, FIFOs, links, protection and owners,
// other programs changing it, signals, limits. The run never harms what it
// did not create, and never dies without a word.
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fcntl.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

namespace pinwright {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::read_file;
using testing::run_program;
using testing::spawn_program;
using testing::write_file;

bool root() { return geteuid() == 0; }

constexpr uid_t nobody = 65534;

const std::string small_kicad =
    "(kicad_symbol_lib (version 20211014) (generator kicad_symbol_editor)\n"
    "  (symbol \"first\" (in_bom yes) (on_board yes))\n)\n";

// A KiCad library of about `size` bytes, in lines KiCad reads.
std::string large_kicad(std::size_t size) {
    std::string text = "(kicad_symbol_lib (version 20211014) (generator kicad_symbol_editor)\n";
    text.reserve(size + 200);
    for (int n = 0; text.size() < size; ++n)
        text += "  (symbol \"s" + std::to_string(n) + "\" (in_bom yes) (on_board yes))\n";
    return text + ")\n";
}

struct stat status_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

class guarding_a_library : public testing::scratch_folder {};

// A rename would put a regular file in place of the node, and a device
// read as an empty library; without --library the same.
TEST_F(guarding_a_library, refuses_device_nodes_and_leaves_them) {
    if (!root()) GTEST_SKIP() << "making device nodes needs root";
    ASSERT_EQ(::mknod("nulldev", S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(::mknod("disk.lib", S_IFBLK | 0600, makedev(7, 200)), 0);
    ASSERT_EQ(::mknod("dev.lib", S_IFCHR | 0666, makedev(1, 3)), 0);
    fs::create_symlink("nulldev", "link.kicad_sym");
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--library", "link.kicad_sym"}, "Cannot add to link.kicad_sym: not a regular file"},
        {{"--library", "disk.lib"}, "Cannot add to disk.lib: not a regular file"},
        {{"--name", "dev"}, "Cannot write dev.lib: not a regular file"},
        {{"--name", "disk"}, "Cannot write disk.lib: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::command_line(c.args));
        std::vector<std::string> args{"--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("a");
        const testing::run_result result = run_program(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.error + "\n");
    }
    EXPECT_TRUE(S_ISCHR(status_of("nulldev").st_mode));
    EXPECT_EQ(status_of("nulldev").st_rdev, makedev(1, 3));
    EXPECT_TRUE(S_ISCHR(status_of("dev.lib").st_mode));
    EXPECT_TRUE(S_ISBLK(status_of("disk.lib").st_mode));
    EXPECT_EQ(entries("."),
              (std::vector<std::string>{"dev.lib", "disk.lib", "link.kicad_sym", "nulldev"}));
}

// Opening a FIFO to read waits for a writer, and the run would wait
// holding the folder's lock; the run must be refused at once instead.
TEST_F(guarding_a_library, refuses_a_fifo_without_waiting) {
    ASSERT_EQ(::mkfifo("parts.kicad_sym", 0644), 0);
    ASSERT_EQ(::mkfifo("dev.lib", 0644), 0);
    const auto give_up_later = [] { ::alarm(20); };
    testing::run_result result =
        spawn_program({"--quiet", "--library", "parts.kicad_sym", "a"}, give_up_later);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot add to parts.kicad_sym: not a regular file\n");
    result = spawn_program({"--quiet", "--name", "dev", "a"}, give_up_later);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot write dev.lib: not a regular file\n");
    EXPECT_TRUE(S_ISFIFO(status_of("parts.kicad_sym").st_mode));
    EXPECT_TRUE(S_ISFIFO(status_of("dev.lib").st_mode));
}

// The rename would give one name the new text and leave the old text
// under the others.
TEST_F(guarding_a_library, refuses_a_file_with_more_than_one_link) {
    write_file("parts.kicad_sym", small_kicad);
    fs::create_hard_link("parts.kicad_sym", "copy.kicad_sym");
    write_file("dev.lib", "old");
    fs::create_hard_link("dev.lib", "a.lib");
    fs::create_hard_link("dev.lib", "b.lib");
    testing::run_result result = run_program({"--quiet", "--library", "parts.kicad_sym", "a"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Cannot add to parts.kicad_sym: it has 2 links; the others would keep the old text\n");
    result = run_program({"--quiet", "--name", "dev", "a"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot write dev.lib: it has 3 links; the others would keep the old text\n");
    EXPECT_EQ(read_file("parts.kicad_sym"), small_kicad);
    EXPECT_EQ(read_file("dev.lib"), "old");
    EXPECT_EQ(status_of("dev.lib").st_nlink, 3u);
}

// As cp does: the calling user's access decides, so root may still write.
// A NAME.lib made anew each run is replaced as ever.
TEST_F(guarding_a_library, refuses_a_library_its_user_made_read_only) {
    write_file("parts.kicad_sym", small_kicad);
    fs::permissions("parts.kicad_sym", fs::perms(0444));
    write_file("dev.lib", "old");
    fs::permissions("dev.lib", fs::perms(0444));
    std::function<void()> as_user;
    // The build folder may lie where the user cannot reach, so the user
    // runs a copy of the program in this folder.
    std::string program = PINWRIGHT_BINARY;
    if (root()) {
        for (const char* path : {".", "parts.kicad_sym", "dev.lib"})
            ASSERT_EQ(::chown(path, nobody, nobody), 0);
        as_user = [] {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) _exit(126);
        };
        program = (folder / "pinwright").string();
        fs::copy_file(PINWRIGHT_BINARY, program);
    }
    testing::run_result result =
        spawn_program({"--quiet", "--library", "parts.kicad_sym", "a"}, as_user, {}, program);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot add to parts.kicad_sym: Permission denied\n");
    EXPECT_EQ(read_file("parts.kicad_sym"), small_kicad);

    result = spawn_program({"--quiet", "--name", "dev", "a"}, as_user, {}, program);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(read_file("dev.lib"), "old");
    EXPECT_EQ(status_of("dev.lib").st_mode & 07777, 0444u);

    if (!root()) return;
    result = spawn_program({"--quiet", "--library", "parts.kicad_sym", "a"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(status_of("parts.kicad_sym").st_mode & 07777, 0444u);
}

// Run as root, a user's library stays the user's, added to or made anew.
TEST_F(guarding_a_library, keeps_the_owner_and_group_of_a_replaced_library) {
    if (!root()) GTEST_SKIP() << "giving files away needs root";
    write_file("parts.kicad_sym", small_kicad);
    write_file("dev.lib", "old");
    for (const char* path : {"parts.kicad_sym", "dev.lib"}) ASSERT_EQ(::chown(path, nobody, nobody + 1), 0);
    ASSERT_EQ(run_program({"--quiet", "--library", "parts.kicad_sym", "a"}).status, 0);
    ASSERT_EQ(run_program({"--quiet", "--name", "dev", "a"}).status, 0);
    for (const char* path : {"parts.kicad_sym", "dev.lib"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(status_of(path).st_uid, nobody);
        EXPECT_EQ(status_of(path).st_gid, nobody + 1);
    }
    EXPECT_NE(read_file("parts.kicad_sym"), small_kicad);
}

// A POSIX access list as the kernel keeps it in system.posix_acl_access:
// a version, then (tag, permissions, id) entries in tag order.
std::string access_list(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
    std::string blob;
    const auto put = [&](std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) blob += static_cast<char>(value >> (8 * k) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return blob;
}

std::string attribute_of(const char* path, const char* name) {
    char value[256];
    const ssize_t size = ::getxattr(path, name, value, sizeof value);
    return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
}

constexpr std::uint32_t none = 0xFFFFFFFF;
constexpr const char* acl = "system.posix_acl_access";

// Who may write a library is its access list's word as much as its mode's;
// a replaced one keeps both, and its user attributes, made anew or added to.
TEST_F(guarding_a_library, keeps_the_access_list_and_user_attributes) {
    // user::rw- user:nobody:rw- group::r-- mask::rw- other::r--
    const std::string list =
        access_list({{0x01, 6, none}, {0x02, 6, nobody}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 4, none}});
    for (const char* path : {"parts.kicad_sym", "dev.lib"}) {
        SCOPED_TRACE(path);
        write_file(path, small_kicad);
        if (::setxattr(path, acl, list.data(), list.size(), 0) != 0)
            GTEST_SKIP() << "the file system keeps no access lists";
        ASSERT_EQ(::setxattr(path, "user.origin", "lab", 3, 0), 0);
        ASSERT_EQ(::setxattr(path, "user.empty", "", 0, 0), 0);
        const mode_t mode = status_of(path).st_mode & 07777;
        const std::vector<std::string> args =
            path == std::string("dev.lib") ? std::vector<std::string>{"--quiet", "--name", "dev", "a"}
                                           : std::vector<std::string>{"--quiet", "--library", path, "a"};
        const testing::run_result result = run_program(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(read_file(path), small_kicad);
        EXPECT_EQ(attribute_of(path, acl), list);
        EXPECT_EQ(attribute_of(path, "user.origin"), "lab");
        EXPECT_EQ(attribute_of(path, "user.empty"), "");
        EXPECT_EQ(status_of(path).st_mode & 07777, mode);
    }
}

// A folder's default access list gives a new file one, which a replaced
// library that had none must not take on.
TEST_F(guarding_a_library, gives_no_access_list_to_a_library_that_had_none) {
    write_file("parts.kicad_sym", small_kicad);
    fs::permissions("parts.kicad_sym", fs::perms(0644));
    const std::string inherited =
        access_list({{0x01, 7, none}, {0x02, 7, nobody}, {0x04, 7, none}, {0x10, 7, none}, {0x20, 7, none}});
    if (::setxattr(".", "system.posix_acl_default", inherited.data(), inherited.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no access lists";
    const testing::run_result result = run_program({"--quiet", "--library", "parts.kicad_sym", "a"});
    ::removexattr(".", "system.posix_acl_default");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(attribute_of("parts.kicad_sym", acl), "(none)");
    EXPECT_EQ(status_of("parts.kicad_sym").st_mode & 07777, 0644u);
}

// Waits until a temporary file appears in the current folder: the run has
// read its library and is writing the new one.
class temporary_watch {
public:
    temporary_watch() : fd_(::inotify_init1(IN_CLOEXEC)) { ::inotify_add_watch(fd_, ".", IN_CREATE); }
    ~temporary_watch() { ::close(fd_); }
    void wait() const {
        alignas(struct inotify_event) char events[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
                if (event->len > 0 && std::string_view(event->name).starts_with(".pinwright-")) return;
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            }
            if (n <= 0) return;
        }
    }

private:
    int fd_;
};

constexpr std::size_t large_size = 48 << 20;

// An interrupted run dies of its signal, as a shell loop or xargs expects,
// and takes its temporary file with it, whichever signal would end it.
TEST_F(guarding_a_library, removes_its_temporary_file_when_interrupted) {
    const std::string library = large_kicad(large_size);
    write_file("big.kicad_sym", library);
    const int signals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGXCPU, SIGALRM,
                           SIGUSR1,   SIGUSR2, SIGPROF, SIGVTALRM, SIGPIPE, SIGPOLL,
                           SIGSYS,    SIGTRAP, SIGABRT, SIGPWR,  SIGSTKFLT, SIGRTMIN,
                           SIGRTMIN + 5, SIGRTMAX};
    for (const int signal : signals) {
        SCOPED_TRACE(signal);
        const temporary_watch watch;
        const testing::run_result result = spawn_program(
            {"--quiet", "--library", "big.kicad_sym", "a"},
            [signal] {
                std::signal(signal, SIG_DFL);
                const struct rlimit no_core {0, 0};  // SIGQUIT and others would leave one
                ::setrlimit(RLIMIT_CORE, &no_core);
            },
            [&](pid_t child) {
                watch.wait();
                ::kill(child, signal);
            });
        EXPECT_EQ(result.status, 128 + signal) << result.err;
        EXPECT_EQ(entries("."), std::vector<std::string>{"big.kicad_sym"});
    }
    EXPECT_EQ(read_file("big.kicad_sym"), library);
}

// A signal the caller ignores stays ignored: under nohup a hang-up must
// not end a save, nor an interrupt a job that a shell started in the
// background.
TEST_F(guarding_a_library, saves_through_a_signal_it_was_told_to_ignore) {
    const std::string library = large_kicad(large_size);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGPIPE}) {
        SCOPED_TRACE(signal);
        write_file("big.kicad_sym", library);
        const temporary_watch watch;
        const testing::run_result result = spawn_program(
            {"--quiet", "--library", "big.kicad_sym", "a"}, [signal] { std::signal(signal, SIG_IGN); },
            [&](pid_t child) {
                watch.wait();
                ::kill(child, signal);
            });
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(entries("."), std::vector<std::string>{"big.kicad_sym"});
        EXPECT_NE(read_file("big.kicad_sym").find("(symbol \"output\""), std::string::npos);
    }
}

// Another program changes the library after the run read it: cut short
// under the run's mapping, or rewritten in place with its modification time
// set back. The run says so, and leaves the library as that program did.
TEST_F(guarding_a_library, refuses_a_library_changed_while_it_was_read) {
    const std::string library = large_kicad(large_size);
    const struct {
        std::string label;
        void (*change)();
    } changes[] = {
        {"cut short", [] { ::truncate("big.kicad_sym", 0); }},
        {"rewritten, same time", [] {
             struct stat before {};
             ::stat("big.kicad_sym", &before);
             const int fd = ::open("big.kicad_sym", O_WRONLY);
             if (::pwrite(fd, "(kicad_symbol_lib", 17, 0) != 17) std::perror("pwrite");
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ::futimens(fd, times);
             ::close(fd);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.label);
        write_file("big.kicad_sym", library);
        const temporary_watch watch;
        const testing::run_result result =
            spawn_program({"--quiet", "--library", "big.kicad_sym", "a"}, {}, [&](pid_t child) {
                watch.wait();
                ::kill(child, SIGSTOP);
                c.change();
                ::kill(child, SIGCONT);
            });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Cannot add to big.kicad_sym: it changed while it was being read\n");
        EXPECT_EQ(entries("."), std::vector<std::string>{"big.kicad_sym"});
        EXPECT_EQ(read_file("big.kicad_sym").size(), c.label == "cut short" ? 0 : library.size());
    }
}

// A file size limit is a failed write, not a signal death.
TEST_F(guarding_a_library, reports_a_file_size_limit) {
    const std::string library = large_kicad(2 << 20);
    write_file("big.kicad_sym", library);
    const testing::run_result result =
        spawn_program({"--quiet", "--library", "big.kicad_sym", "a"}, [] {
            std::signal(SIGXFSZ, SIG_DFL);
            const struct rlimit limit {1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot write big.kicad_sym: File too large\n");
    EXPECT_EQ(entries("."), std::vector<std::string>{"big.kicad_sym"});
    EXPECT_EQ(read_file("big.kicad_sym"), library);
}

// A huge file that is no library is refused on its first bytes, not read
// to its end.
TEST_F(guarding_a_library, refuses_a_huge_file_by_its_start) {
    for (const auto& [file, reason] :
         {std::pair<std::string, std::string>{"big.kicad_sym", "not a KiCad symbol library (line 1)"},
          {"big.lib", "not an EESchema symbol library"}}) {
        SCOPED_TRACE(file);
        std::FILE* sparse = std::fopen(file.c_str(), "w");
        ASSERT_EQ(::ftruncate(::fileno(sparse), off_t{1} << 30), 0);
        std::fclose(sparse);
        const testing::run_result result = spawn_program({"--quiet", "--library", file, "a"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Cannot add to " + file + ": " + reason + "\n");
        if (!testing::address_sanitized) {
            EXPECT_LT(result.peak_kib, 64 * 1024);
        }
        fs::remove(file);
    }
}

// KiCad splits lines at LF only: a library of lone CRs is one line to it.
// The same run twice gives the same file, and a result KiCad cannot read
// is refused.
TEST_F(guarding_a_library, keeps_lone_cr_line_ends_and_refuses_lines_kicad_cannot_read) {
    const std::string library =
        "(kicad_symbol_lib (version 20211014) (generator kicad_symbol_editor)\r"
        "  (symbol \"first\" (in_bom yes) (on_board yes))\r)\r";
    write_file("cr.kicad_sym", library);
    ASSERT_EQ(run_program({"--quiet", "--name", "dev", "--library", "cr.kicad_sym", "a"}).status, 0);
    const std::string once = read_file("cr.kicad_sym");
    EXPECT_EQ(once.find('\n'), std::string::npos);
    EXPECT_NE(once.find("\r  (symbol \"dev\" "), std::string::npos);
    EXPECT_TRUE(once.ends_with("\r)\r"));
    ASSERT_EQ(run_program({"--quiet", "--name", "dev", "--library", "cr.kicad_sym", "a"}).status, 0);
    EXPECT_EQ(read_file("cr.kicad_sym"), once);

    std::string long_line = large_kicad(1000000);
    for (char& c : long_line)
        if (c == '\n') c = '\r';
    write_file("long.kicad_sym", long_line);
    const testing::run_result result =
        run_program({"--quiet", "--name", "dev", "--library", "long.kicad_sym", "a"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "Cannot add to long.kicad_sym: KiCad cannot read lines over 1,000,000 bytes\n");
    EXPECT_EQ(read_file("long.kicad_sym"), long_line);
    EXPECT_EQ(entries("."), (std::vector<std::string>{"cr.kicad_sym", "long.kicad_sym"}));

    // KiCad takes 1,000,000 bytes with the line feed, and one less for a
    // last line without: a comment line of that many, or blanks before the
    // closing parenthesis.
    const std::string head = "(kicad_symbol_lib\n";
    for (const auto& [text, kept] :
         {std::pair<std::string, bool>{head + std::string(999999, '#') + "\n)\n", true},
          {head + std::string(1000000, '#') + "\n)\n", false},
          {head + std::string(999998, ' ') + ")", true},
          {head + std::string(999999, ' ') + ")", false}}) {
        SCOPED_TRACE(::testing::Message() << text.size() << " bytes" << (kept ? "" : ", refused"));
        write_file("edge.kicad_sym", text);
        const testing::run_result edge =
            run_program({"--quiet", "--name", "dev", "--library", "edge.kicad_sym", "a"});
        EXPECT_EQ(edge.status, kept ? 0 : 1) << edge.err;
        EXPECT_EQ(read_file("edge.kicad_sym") == text, !kept);
    }
}

}  // namespace
}  // namespace pinwright
