#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pins/pin_list.h"
#include "symbol/symbol.h"

namespace pinwright::testing {

// AddressSanitizer's shadow memory makes a run's resident size and its
// address-space limit say nothing about the program's own memory.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool address_sanitized = true;
#else
inline constexpr bool address_sanitized = false;
#endif
#else
inline constexpr bool address_sanitized = false;
#endif

// The request the command line makes of pins named `names` in order:
// numbered 1..n, typed by `types` where given, sized by the longest name.
struct pins_in_order {
    pins_in_order(std::string_view device, symbol_layout layout,
                  const std::vector<std::string_view>& names, bool auto_types = false,
                  const std::vector<char>& types = {});
    pins_in_order(const pins_in_order&) = delete;
    pins_in_order& operator=(const pins_in_order&) = delete;

    std::vector<std::string> numbers;
    std::vector<pin_request> pins;
    symbol_request request;
};

// The symbol of such a request; the test fails when there is none.
symbol symbol_of(const pins_in_order& given);

// A table's pins and the BLOCK symbol drawn from them (nothing when it
// would go beyond KiCad's reach); the test fails when the table is refused.
struct drawn_table {
    pin_list list;
    std::optional<symbol> sym;
};

void draw(std::string_view table, drawn_table& drawn);

// What reading a table gives, a line of text each: the refusal with its
// line, or each pin's line, number, name and type, so that two ways of
// reading can be held to each other.
std::vector<std::string> what_is_read(std::string table);

struct run_result {
    int status = -1;  // 128 + the signal for a run a signal ended
    std::string out;
    std::string err;
    long peak_kib = 0;  // the peak resident size of a spawned run
};

// Runs the program in-process with "pinwright" as the invocation name and
// `input` as its standard input.
run_result run_program(const std::vector<std::string>& args, const std::string& input = "");

// Runs the built executable (or `program`, a copy of it) with these
// arguments (invocation name added); `in_child` runs in the new process
// just before the program starts (to set limits, or a user), `started` in
// this one once it runs.
run_result spawn_program(const std::vector<std::string>& args,
                         const std::function<void()>& in_child = {},
                         const std::function<void(pid_t)>& started = {},
                         const std::string& program = PINWRIGHT_BINARY);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

// Names of the entries of `folder`, sorted.
std::vector<std::string> entries(const std::filesystem::path& folder);

std::vector<std::string> lines_of(const std::string& text);

// A command line as one would type it, for naming parameterised cases.
template <class Args>
std::string command_line(const Args& args) {
    std::string text;
    for (const auto& arg : args) {
        if (!text.empty()) text += ' ';
        text += '"';
        text += arg;
        text += '"';
    }
    return text;
}

// A 128 KiB tmpfs on the new folder `folder` while it lives, to fill up.
// Only root can mount one: mounted() says whether the test can go on.
class small_disk {
public:
    explicit small_disk(std::filesystem::path folder);
    ~small_disk();
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;
    bool mounted() const { return mounted_; }
    // Writes folder/filler until no block is left.
    void fill() const;

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

// Gives each test a fresh current folder and removes it afterwards.
class scratch_folder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path folder;

private:
    std::filesystem::path previous;
};

}  // namespace pinwright::testing
