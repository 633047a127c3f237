/*
 * Runs the program under test, inside the test process or as a child, and gives back its status
 * and what it printed. Both ways collect output in temporary files that are read only once the run
 * has ended. The disk and folder fixtures set up real file system state and release it in a
 * destructor or tear-down. The table helpers skip the command line and go straight to the parser
 * and the symbol builder, keeping the table's text in the same list as its pins.
 */
#include "support.h"

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "cli/driver.h"
#include "pins/pin_table.h"

namespace pinwright::testing {

namespace fs = std::filesystem;

namespace {

// Takes over the file: it is closed here, so the caller must not touch it again. The rewind is
// needed because writing left the position at the end.
std::string drain(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
    std::fclose(file);
    return text;
}

}  // namespace

run_result run_program(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string_view> argv{"pinwright"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::FILE* in = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    // Without this the run would start reading behind the input and see an empty stream.
    std::rewind(in);
    run_result result;
    result.status = run(argv, {out, err, in});
    std::fclose(in);
    result.out = drain(out);
    result.err = drain(err);
    return result;
}

run_result spawn_program(const std::vector<std::string>& args,
                         const std::function<void()>& in_child,
                         const std::function<void(pid_t)>& started, const std::string& program) {
    // The pointers borrow from `program` and `args`, which outlive the call; execv needs the
    // closing null.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Output goes to files so a large run cannot fill a pipe and stall.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    run_result result;
    const pid_t child = fork();
    if (child == 0) {
        dup2(fileno(out), 1);
        dup2(fileno(err), 2);
        if (in_child) in_child();
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, which would otherwise run or be written twice.
        _exit(127);
    }
    // Called before the wait, so the pid still belongs to this child even if it has already ended.
    if (started) started(child);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    // An exit code is passed on as it is; a run ended by SIGKILL, signal 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peak_kib = usage.ru_maxrss;
    result.out = drain(out);
    result.err = drain(err);
    return result;
}

// A file that cannot be opened reads as empty text, not as an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The iterator's order is unspecified, so tests could not compare the names without this.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        // A last line without a newline still counts, and a closing newline adds no empty line:
        // "a\n\nb\n" gives "a", "" and "b".
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

small_disk::small_disk(fs::path folder) : folder_(std::move(folder)) {
    fs::create_directory(folder_);
    // For other users the folder stays a plain directory and mounted_ stays false.
    mounted_ = geteuid() == 0 && mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=128k") == 0;
}

// Unmounted on every way out of a test, so a failure leaves no mount behind.
small_disk::~small_disk() {
    if (mounted_) umount(folder_.c_str());
}

void small_disk::fill() const {
    std::FILE* filler = std::fopen((folder_ / "filler").c_str(), "w");
    const std::string block(4096, 'f');
    // A short write is the sign of a full disk and ends the loop, so call this only when mounted()
    // is true.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {}
    std::fclose(filler);
}

void scratch_folder::SetUp() {
    previous = fs::current_path();
    std::string name = (fs::temp_directory_path() / "pinwright-test-XXXXXX").string();
    // mkdtemp replaces the X's in `name` itself, so `folder` is set only afterwards.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder = name;
    fs::current_path(folder);
}

void scratch_folder::TearDown() {
    fs::current_path(previous);
    std::error_code ec;
    // A test may have taken away its own rights to the folder, which would keep its entries from
    // being removed. Errors go to `ec`, so cleaning up does not throw.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder, ec);
}

pins_in_order::pins_in_order(std::string_view device, symbol_layout layout,
                             const std::vector<std::string_view>& names, bool auto_types,
                             const std::vector<char>& types) {
    // Names shorter than four characters still count as four: "A" and "RESET" give 5, "A" and "B"
    // give 4.
    std::size_t longest = 4;
    for (std::size_t i = 0; i < names.size(); ++i) {
        numbers.push_back(std::to_string(i + 1));
        longest = std::max(longest, names[i].size());
    }
    // A second loop, because growing `numbers` can move its strings and leave a view of a short
    // one dangling.
    for (std::size_t i = 0; i < names.size(); ++i)
        pins.push_back({numbers[i], names[i], i < types.size() ? types[i] : '\0'});
    request = {device, layout, pins, auto_types, static_cast<std::int64_t>(longest)};
}

std::vector<std::string> what_is_read(std::string table) {
    pin_list list;
    list.table = std::move(table);
    const std::optional<failure> refused = parse_pin_table("t.csv", false, list);
    std::vector<std::string> seen;
    // A refusal is the only line given, as the loop below is then skipped.
    if (refused) seen.push_back(std::to_string(refused->line) + ": " + refused->reason);
    for (std::size_t i = 0; !refused && i < list.pins.size(); ++i) {
        const pin_request& pin = list.pins[i];
        seen.push_back(std::to_string(list.lines[i]) + ": " + std::string(pin.number) + " " +
                       std::string(pin.name) + " " + std::to_string(pin.type));
    }
    return seen;
}

void draw(std::string_view table, drawn_table& drawn) {
    drawn.list.table = std::string(table);
    ASSERT_FALSE(parse_pin_table("t.csv", true, drawn.list));
    symbol_request request;
    request.name = "part";
    request.layout = symbol_layout::BLOCK;
    request.pins = drawn.list.pins;
    request.max_name_strlen = drawn.list.max_name_strlen;
    request.unit_names = drawn.list.units;
    request.lines = drawn.list.lines;
    request.alternates = drawn.list.alternates_by_pin();
    // The builder fills an existing symbol; when it reports a failure the half-made one is
    // dropped, so `sym` is empty.
    drawn.sym.emplace();
    if (build_symbol(request, *drawn.sym)) drawn.sym.reset();
}

symbol symbol_of(const pins_in_order& given) {
    symbol sym;
    // EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure the
    // symbol is returned as the builder left it.
    EXPECT_FALSE(build_symbol(given.request, sym));
    return sym;
}

}  // namespace pinwright::testing
