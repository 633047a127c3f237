// Runs the whole program in-process on an argument vector made from the
// input (arguments separated by NUL bytes, the invocation name fixed), in a
// private folder, and aborts when a run breaks what must always hold:
//   - the status is 0 or 1;
//   - status 0 leaves exactly one new or replaced file, the one "Saving
//     library to: " named, holding a well-formed library with as many pin
//     lines as "Pins: " counted;
//   - status 1 leaves the folder exactly as it was.
// Built with -fsanitize=fuzzer it is a libFuzzer target; the test suite also
// replays the saved inputs through it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/driver.h"

namespace {

namespace fs = std::filesystem;

const std::string old_library = "an older library\n";

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "pinwright_fuzz: %s\n", why.c_str());
    std::abort();
}

std::string slurp(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, n);
    std::fclose(file);
    return text;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(separator, begin);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

std::map<std::string, std::string> folder_contents() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(".")) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files[entry.path().lexically_relative(".").string()] = text.str();
    }
    return files;
}

std::size_t words(const std::string& line) {
    std::size_t count = 0;
    for (const std::string& word : split(line, ' '))
        if (!word.empty()) ++count;
    return count;
}

void expect(bool ok, const std::string& what, const std::string& line) {
    if (!ok) fail(what + ": \"" + line + "\"");
}

// Every line of a library of `pins` pins, shape by shape. Names hold no
// blanks, so counting words checks that no name split a line.
void check_library(const std::string& text, long pins) {
    const std::vector<std::string> lines = split(text, '\n');
    if (text.empty() || text.back() != '\n') fail("library does not end with a line feed");
    if (static_cast<long>(lines.size()) != pins + 13)
        fail("library has " + std::to_string(lines.size()) + " lines for " +
             std::to_string(pins) + " pins");
    expect(lines[0] == "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06", "header", lines[0]);
    expect(lines[1] == "#" && lines[3] == "#", "comment", lines[1]);
    const std::string name = lines[2].substr(1);
    expect(lines[4] == "DEF " + name + " U 0 40 Y Y 1 F N" && words(lines[4]) == 10, "DEF", lines[4]);
    expect(lines[5].rfind("F0 \"U\" ", 0) == 0 && words(lines[5]) == 9, "F0", lines[5]);
    expect(lines[6].rfind("F1 \"" + name + "\" ", 0) == 0 && words(lines[6]) == 9, "F1", lines[6]);
    expect(lines[7] == "DRAW", "DRAW", lines[7]);
    expect(lines[8].rfind("S -", 0) == 0 && words(lines[8]) == 9, "body", lines[8]);
    for (long i = 0; i < pins; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(9 + i)];
        expect(line.rfind("X ", 0) == 0 && words(line) == 12, "pin", line);
        expect(split(line, ' ')[2] == std::to_string(i + 1), "pin number", line);
        const std::string end = line.substr(line.size() - 4);
        expect(std::string_view("PUWwB").find(end[0]) != std::string_view::npos &&
                   end.substr(1) == "   ",
               "pin type", line);
    }
    const std::size_t end = static_cast<std::size_t>(9 + pins);
    expect(lines[end] == "ENDDRAW" && lines[end + 1] == "ENDDEF" && lines[end + 2] == "#" &&
               lines[end + 3] == "#End Library",
           "trailer", lines[end]);
}

// The number after `label` on a console line of its own, or -1.
long number_after(const std::string& out, const std::string& label) {
    for (const std::string& line : split(out, '\n'))
        if (line.rfind(label, 0) == 0) return std::atol(line.c_str() + label.size());
    return -1;
}

std::string text_after(const std::string& out, const std::string& label) {
    for (const std::string& line : split(out, '\n'))
        if (line.rfind(label, 0) == 0) return line.substr(label.size());
    return {};
}

void check_run(const std::vector<std::string>& args) {
    std::vector<std::string_view> argv{"pinwright"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = pinwright::run(argv, {out, err});
    const std::string console = slurp(out);
    const std::string errors = slurp(err);
    const std::map<std::string, std::string> after = folder_contents();

    if (status == 1) {
        if (after != std::map<std::string, std::string>{{"output.lib", old_library}})
            fail("a rejected run changed the folder");
        return;
    }
    if (status != 0) fail("status " + std::to_string(status));
    if (!errors.empty()) fail("a successful run wrote to standard error: " + errors);
    if (console.find("pinwright\nVersion: ") != std::string::npos) {
        if (after != std::map<std::string, std::string>{{"output.lib", old_library}})
            fail("the help text came with a file");
        return;
    }

    // Without --quiet the console names the file and counts the pins.
    std::string libname = text_after(console, "Saving library to: ");
    long pins = number_after(console, "Pins: ");
    std::vector<std::string> changed;
    for (const auto& [path, text] : after)
        if (path != "output.lib" || text != old_library) changed.push_back(path);
    if (changed.size() != 1) fail(std::to_string(changed.size()) + " files changed");
    if (!libname.empty() && changed[0] != fs::path(libname).lexically_normal().string())
        fail("wrote " + changed[0] + " but said " + libname);
    if (after.size() > 2) fail("a stray file was left behind");
    const std::string& library = after.at(changed[0]);
    if (pins < 0) pins = static_cast<long>(split(library, '\n').size()) - 13;
    check_library(library, pins);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A slash could name a file outside the private folder, so the input's
    // slashes become underscores: every path stays inside.
    std::string input(reinterpret_cast<const char*>(data), size);
    for (char& c : input)
        if (c == '/') c = '_';
    const std::vector<std::string> args = split(input, '\0');

    const fs::path home = fs::current_path();
    std::string folder = (fs::temp_directory_path() / "pinwright-fuzz-XXXXXX").string();
    if (!mkdtemp(folder.data())) fail("cannot make a scratch folder");
    fs::current_path(folder);
    std::ofstream("output.lib", std::ios::binary) << old_library;

    check_run(args);

    fs::current_path(home);
    fs::remove_all(folder);
    return 0;
}
