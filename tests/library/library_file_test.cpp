#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "library/eeschema.h"
#include "library/library_file.h"
#include "support.h"

namespace pinwright {
namespace {

namespace fs = std::filesystem;
using testing::entries;
using testing::read_file;
using testing::run_program;
using testing::write_file;

class saving_library : public testing::scratch_folder {
protected:
    saving_library() {
        // A starting value only: save() sets the path again on each call.
        request.path = "dev.lib";
        sym = testing::symbol_of(given);
        text_sink out;
        write_library(out, sym);
        text = out.text();
    }
    // Saved to `path` in the settings' format and mode.
    std::optional<std::string> save(const std::string& path) {
        request.path = path;
        const auto failure = save_library(request, sym);
        // Empty means success, so ASSERT_FALSE(save(...)) asserts that the save worked, and a set
        // value holds the reason for the failure.
        if (!failure) return std::nullopt;
        return failure->reason;
    }
    // Initialised before the constructor's body runs, which builds sym from it.
    const testing::pins_in_order given{"dev", symbol_layout::DIL, {"a"}};
    library_request request;
    symbol sym;
    std::string text;
};

// Follows symbolic links, and masks the result so that it compares directly with an octal mode.
fs::perms mode_of(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

TEST_F(saving_library, creates_a_new_library_as_a_plain_creation_would) {
    // A plain creation asks for 0666, and 0666 without the bits of 027 is 0640. A temporary file's
    // private 0600 showing through would fail here.
    const mode_t previous = umask(027);
    const auto failure = save("dev.lib");
    // The mask belongs to the whole process, so it is restored before the first assertion that can
    // leave the test.
    umask(previous);
    ASSERT_FALSE(failure) << *failure;
    EXPECT_EQ(read_file("dev.lib"), text);
    EXPECT_EQ(mode_of("dev.lib"), fs::perms(0640));
    EXPECT_EQ(entries("."), std::vector<std::string>{"dev.lib"});
}

TEST_F(saving_library, replaces_an_existing_library_and_keeps_its_permissions) {
    // Far longer than the one-pin library, so any old tail left behind the new text would show in
    // the comparison.
    write_file("dev.lib", std::string(100000, 'x'));
    fs::permissions("dev.lib", fs::perms(0600));
    ASSERT_FALSE(save("dev.lib"));
    EXPECT_EQ(read_file("dev.lib"), text);
    EXPECT_EQ(mode_of("dev.lib"), fs::perms(0600));
    EXPECT_EQ(entries("."), std::vector<std::string>{"dev.lib"});
}

TEST_F(saving_library, writes_into_a_subfolder_named_in_the_path) {
    fs::create_directory("sub");
    ASSERT_FALSE(save("sub/dev.lib"));
    EXPECT_EQ(read_file("sub/dev.lib"), text);
    EXPECT_EQ(entries("sub"), std::vector<std::string>{"dev.lib"});
}

TEST_F(saving_library, reports_a_missing_folder_and_creates_nothing) {
    const auto failure = save("nowhere/dev.lib");
    ASSERT_TRUE(failure);
    // The reason is the bare system text; the path and "Cannot write" are put before it in the
    // program's own messages.
    EXPECT_EQ(*failure, "No such file or directory");
    EXPECT_TRUE(entries(".").empty());
}

TEST_F(saving_library, leaves_a_folder_of_that_name_alone) {
    fs::create_directory("dev.lib");
    write_file("dev.lib/inside", "kept");
    const auto failure = save("dev.lib");
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "Is a directory");
    EXPECT_EQ(entries("."), std::vector<std::string>{"dev.lib"});
    EXPECT_EQ(read_file("dev.lib/inside"), "kept");
}

// A sync that fails for a folder, or for a file.
template <bool folder>
int failing_sync(int fd) {
    struct stat info {};
    ::fstat(fd, &info);
    if (S_ISDIR(info.st_mode) != folder) return 0;
    errno = EIO;
    return -1;
}

// The new file reaches the disk before the rename, or the old one stays:
// a crash just after a save must not leave an empty library.
TEST_F(saving_library, fails_when_the_new_file_cannot_reach_the_disk) {
    request.sync = failing_sync<false>;
    for (const bool add : {false, true}) {
        SCOPED_TRACE(add ? "added to" : "made anew");
        request.add = add;
        // A library of another symbol to add to, or any file to replace.
        const std::string old = add ? "EESchema-LIBRARY Version 2.3\n#End Library\n" : "old";
        write_file("dev.lib", old);
        const auto failure = save("dev.lib");
        ASSERT_TRUE(failure);
        EXPECT_EQ(*failure, "Input/output error");
        EXPECT_EQ(read_file("dev.lib"), old);
        EXPECT_EQ(entries("."), std::vector<std::string>{"dev.lib"});
    }
}

// The rename is made to last too; when it cannot be, the run says so,
// though the new library is in place.
TEST_F(saving_library, fails_when_the_rename_cannot_reach_the_disk) {
    request.sync = failing_sync<true>;
    write_file("dev.lib", "old");
    const auto failure = save("dev.lib");
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "saved, but it may not outlive a crash: Input/output error");
    EXPECT_EQ(read_file("dev.lib"), text);
    EXPECT_EQ(entries("."), std::vector<std::string>{"dev.lib"});
}

// An attribute the new file cannot be given: who may use the library would
// change, so the old one stays.
int failing_set_attribute(int, const char*, const void*, std::size_t, int) {
    errno = EPERM;
    return -1;
}

TEST_F(saving_library, fails_when_the_old_attributes_cannot_be_kept) {
    write_file("dev.lib", "old");
    if (::setxattr("dev.lib", "user.origin", "lab", 3, 0) != 0)
        GTEST_SKIP() << "the file system keeps no user attributes";
    request.set_attribute = failing_set_attribute;
    const auto failure = save("dev.lib");
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "its access list cannot be kept");
    EXPECT_EQ(read_file("dev.lib"), "old");
    EXPECT_EQ(entries("."), std::vector<std::string>{"dev.lib"});
}

// A save that ends the process may leave its handlers of the signals that
// would end the run; then a signal after it ends the process as it would
// have ended without them. Either way a signal that was ignored stays
// ignored, and the file size and bus signals are as they were.
TEST_F(saving_library, leaves_the_signals_as_they_were_or_as_good) {
    for (const bool ends_process : {false, true}) {
        SCOPED_TRACE(ends_process ? "the save ends the process" : "the process goes on");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGHUP, SIG_IGN);
            // A sanitizer may have handlers of its own in place.
            const auto handler = [](int signal) {
                struct sigaction action {};
                ::sigaction(signal, nullptr, &action);
                return action.sa_handler;
            };
            const auto term = handler(SIGTERM), file_size = handler(SIGXFSZ), bus = handler(SIGBUS);
            request.ends_process = ends_process;
            const bool saved = !save("dev.lib");
            const bool as_before = handler(SIGHUP) == SIG_IGN && handler(SIGXFSZ) == file_size &&
                                   handler(SIGBUS) == bus;
            const bool put_back = ends_process || handler(SIGTERM) == term;
            if (!saved || !as_before || !put_back) ::_exit(1);
            ::raise(SIGHUP);
            ::raise(SIGTERM);
            ::_exit(2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_EQ(read_file("dev.lib"), text);
        EXPECT_EQ(entries("."), std::vector<std::string>{"dev.lib"});
    }
}

class adding_to_a_library : public testing::scratch_folder {};

// A symbolic link stays a link; the file it finally names gets the symbol,
// its temporary file made in that file's own folder.
TEST_F(adding_to_a_library, writes_through_symbolic_links) {
    fs::create_directories("libs/deep");
    fs::create_symlink("deep/parts.kicad_sym", "libs/hop.kicad_sym");
    fs::create_symlink("libs/hop.kicad_sym", "parts.kicad_sym");
    ASSERT_EQ(run_program({"--quiet", "--name", "one", "--library", "parts.kicad_sym", "a"}).status, 0);
    ASSERT_EQ(run_program({"--quiet", "--name", "two", "--library", "parts.kicad_sym", "a"}).status, 0);
    EXPECT_TRUE(fs::is_symlink("parts.kicad_sym"));
    EXPECT_TRUE(fs::is_symlink("libs/hop.kicad_sym"));
    const std::string text = read_file("libs/deep/parts.kicad_sym");
    EXPECT_NE(text.find("(symbol \"one\""), std::string::npos);
    EXPECT_NE(text.find("(symbol \"two\""), std::string::npos);
    EXPECT_EQ(entries("libs/deep"), std::vector<std::string>{"parts.kicad_sym"});

    // A library made anew each run is written through its link too.
    fs::create_symlink("libs/output.lib", "output.lib");
    ASSERT_EQ(run_program({"--quiet", "a"}).status, 0);
    EXPECT_TRUE(fs::is_symlink("output.lib"));
    EXPECT_NE(read_file("libs/output.lib").find("DEF output"), std::string::npos);
    EXPECT_EQ(entries("."),
              (std::vector<std::string>{"libs", "output.lib", "parts.kicad_sym"}));

    // A link to an absolute path longer than a first read of it takes.
    const fs::path far = fs::absolute(std::string(200, 'f')) / std::string(100, 'g');
    fs::create_directories(far);
    fs::create_symlink(far / "far.lib", "far.lib");
    ASSERT_EQ(run_program({"--quiet", "--name", "far", "a"}).status, 0);
    EXPECT_TRUE(fs::is_symlink("far.lib"));
    EXPECT_NE(read_file(far / "far.lib").find("DEF far"), std::string::npos);
    EXPECT_EQ(entries(far), std::vector<std::string>{"far.lib"});
}

TEST_F(adding_to_a_library, refuses_a_link_loop_and_leaves_it) {
    fs::create_symlink("b.lib", "a.lib");
    fs::create_symlink("a.lib", "b.lib");
    const testing::run_result result = run_program({"--quiet", "--library", "a.lib", "x"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot write a.lib: Too many levels of symbolic links\n");
    EXPECT_TRUE(fs::is_symlink("a.lib"));
    EXPECT_EQ(entries("."), (std::vector<std::string>{"a.lib", "b.lib"}));
}

TEST_F(adding_to_a_library, says_why_it_cannot_and_changes_nothing) {
    fs::create_directory("taken.lib");
    write_file("taken.lib/inside", "kept");
    // Run without --quiet, so the progress lines are checked too: they are printed before the
    // failure is found.
    testing::run_result result = run_program({"--library", "taken.lib", "a"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "\nPins: 1\nSaving library to: taken.lib\n");
    EXPECT_EQ(result.err, "Cannot add to taken.lib: Is a directory\n");
    EXPECT_EQ(read_file("taken.lib/inside"), "kept");

    // Here nothing exists to be added to, so the message says "write" where the folder above gave
    // "add to".
    result = run_program({"--quiet", "--library", "nowhere/parts.kicad_sym", "a"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot write nowhere/parts.kicad_sym: No such file or directory\n");
    EXPECT_EQ(entries("."), std::vector<std::string>{"taken.lib"});
}

TEST_F(adding_to_a_library, keeps_the_permission_bits) {
    ASSERT_EQ(run_program({"--quiet", "--name", "one", "--library", "p.lib", "a"}).status, 0);
    // Under the common mask of 022 a new file would be 0644, so 0604 afterwards must have come
    // from the old library.
    fs::permissions("p.lib", fs::perms(0604));
    ASSERT_EQ(run_program({"--quiet", "--name", "two", "--library", "p.lib", "a"}).status, 0);
    EXPECT_EQ(mode_of("p.lib"), fs::perms(0604));
}

// Runs started together each read the library the one before left, so
// none of their symbols is lost, and the lock leaves nothing behind.
TEST_F(adding_to_a_library, takes_turns_among_parallel_runs) {
    for (const std::string file : {"many.lib", "many.kicad_sym"}) {
        SCOPED_TRACE(file);
        // Creates the library first, so the parallel runs all add to an existing file and this
        // symbol has to survive them.
        ASSERT_EQ(run_program({"--quiet", "--name", "first", "--library", file, "a"}).status, 0);
        constexpr int runs = 32;
        std::vector<pid_t> children;
        for (int i = 0; i < runs; ++i) {
            const std::string name = "part" + std::to_string(i);
            const pid_t child = fork();
            if (child == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                // Only standard output is silenced; a failing child's errors still appear in the
                // test log.
                dup2(null, 1);
                execl(PINWRIGHT_BINARY, PINWRIGHT_BINARY, "--quiet", "--name", name.c_str(),
                      "--library", file.c_str(), "p1", "p2", "p3", static_cast<char*>(nullptr));
                // Reached only if execl fails. _exit ends the child without flushing the stdio
                // buffers it copied from the test process.
                _exit(127);
            }
            children.push_back(child);
        }
        // Waiting starts only after every child has been started, so that the runs can overlap.
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const std::string text = read_file(file);
        const bool kicad = file.ends_with(".kicad_sym");
        // Index -1 stands for the symbol "first", made before the parallel runs.
        for (int i = -1; i < runs; ++i) {
            const std::string name = i < 0 ? "first" : "part" + std::to_string(i);
            // The closing quote or space ends the name, so looking for part1 does not find part10.
            const std::string head = kicad ? "(symbol \"" + name + "\" " : "\nDEF " + name + " ";
            const std::size_t at = text.find(head);
            EXPECT_NE(at, std::string::npos) << name;
            // If the name was missing, at + 1 wraps round to 0 and the search again finds nothing,
            // so only the check above fails.
            EXPECT_EQ(text.find(head, at + 1), std::string::npos) << name << " twice";
        }
    }
    EXPECT_EQ(entries("."), (std::vector<std::string>{"many.kicad_sym", "many.lib"}));
}

TEST_F(adding_to_a_library, keeps_the_library_when_the_disk_fills_up) {
    const testing::small_disk small("small");
    if (!small.mounted()) GTEST_SKIP() << "needs root and tmpfs to make a full disk";
    for (const std::string file : {"small/parts.lib", "small/parts.kicad_sym"}) {
        SCOPED_TRACE(file);
        std::vector<std::string> args{"--quiet", "--library", file};
        for (int i = 0; i < 100; ++i) args.push_back("pin" + std::to_string(i));
        ASSERT_EQ(run_program(args).status, 0);
        const std::string old = read_file(file);
        // Filled only after the first library is saved, so the next run can read the old text but
        // has no room for the new one.
        small.fill();
        // The symbol that cannot go in comes from a table of every column
        // the layout takes.
        std::string table = "pin,name,type,shape,hidden\n";
        // Row 1, for example, is "P1,pin1,input,clock,yes"; odd rows are hidden.
        for (int i = 0; i < 100; ++i)
            table += "P" + std::to_string(i) + ",pin" + std::to_string(i) + ",input,clock," +
                     (i % 2 ? "yes" : "no") + "\n";
        // Kept outside the small disk, which is full by now.
        write_file("faults.csv", table);
        const testing::run_result result =
            run_program({"--quiet", "--name", "other", "--library", file, "--pins", "faults.csv"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Cannot write " + file + ": No space left on device\n");
        EXPECT_EQ(read_file(file), old);
        // Just the filler and the library remain: the failed run has removed its partly written
        // file.
        EXPECT_EQ(entries("small"),
                  (std::vector<std::string>{"filler", fs::path(file).filename().string()}));
        fs::remove(file);
        // Frees the space again for the second format's turn.
        fs::remove("small/filler");
        fs::remove("faults.csv");
    }
}

}  // namespace
}  // namespace pinwright
