// The symbol libraries KiCad ships (Debian's kicad-symbols), which nobody
// here wrote: adding a symbol, replacing the first one and adding again
// must leave every byte outside that symbol's place as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/kicad_sym.h"
#include "support.h"

namespace pinwright {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_program;
using testing::write_file;

const fs::path shipped = "/usr/share/kicad/symbols";

// The device name whose symbol KiCad stores under `stored`, or empty when
// no command line can name it.
std::string device_name(std::string stored) {
    for (const auto& [escaped, plain] : {std::pair<std::string, std::string>{"{slash}", "/"},
                                         {"{colon}", ":"},
                                         {"{backslash}", "\\"}})
        for (std::size_t at; (at = stored.find(escaped)) != std::string::npos;)
            stored.replace(at, escaped.size(), plain);
    const bool nameable = !stored.empty() && stored[0] != '~' &&
                          stored.find_first_of(" \t\r\n\"\\") == std::string::npos;
    return nameable ? stored : std::string();
}

// What a run with one pin "a" writes for `name`, without its first indent.
std::string symbol_text(std::string_view name) {
    const testing::pins_in_order given{name, symbol_layout::DIL, {"a"}};
    splice in_place;
    in_place.replaces = true;
    text_sink out;
    write_kicad_symbol(out, testing::symbol_of(given), in_place);
    return std::string(out.text());
}

class shipped_libraries : public testing::scratch_folder {};

TEST_F(shipped_libraries, keep_every_byte_outside_the_symbol) {
    if (!fs::is_directory(shipped)) GTEST_SKIP() << "Debian's kicad-symbols is not installed";
    std::vector<fs::path> libraries;
    for (const auto& entry : fs::directory_iterator(shipped))
        if (entry.path().extension() == ".kicad_sym") libraries.push_back(entry.path());
    ASSERT_FALSE(libraries.empty());

    const std::string added = symbol_text("pinwright_added");
    for (const fs::path& library : libraries) {
        SCOPED_TRACE(library.string());
        const std::string original = read_file(library);
        write_file("lib.kicad_sym", original);
        const auto add = [](const std::string& name) {
            return run_program({"--quiet", "--name", name, "--library", "lib.kicad_sym", "a"});
        };

        // A new symbol goes in just before the library's last line, ")".
        ASSERT_EQ(add("pinwright_added").status, 0);
        const std::size_t close = original.rfind(')');
        ASSERT_EQ(original.substr(close), ")\n");
        const std::string with_added = original.substr(0, close) + "  " + added + "\n)\n";
        ASSERT_EQ(read_file("lib.kicad_sym"), with_added);
        ASSERT_EQ(add("pinwright_added").status, 0);
        ASSERT_EQ(read_file("lib.kicad_sym"), with_added);

        // The first symbol, from its "(" to the ")" of its last line.
        const std::size_t begin = original.find("\n  (symbol \"") + 3;
        const std::size_t name_end = original.find('"', begin + 9);
        const std::string name = device_name(original.substr(begin + 9, name_end - begin - 9));
        if (name.empty()) continue;
        ASSERT_EQ(add(name).status, 0);
        const std::size_t end = original.find("\n  )", begin) + 4;
        EXPECT_EQ(read_file("lib.kicad_sym"), with_added.substr(0, begin) + symbol_text(name) +
                                                  with_added.substr(end));
    }
}

// Comment lines as a designer leaves them in a library KiCad drew: a
// symbol commented out line by line, and a note holding a lone quote and
// parenthesis. KiCad skips both; so does the run, which replaces the real
// symbol, never the commented-out copy.
TEST_F(shipped_libraries, read_comment_lines_as_kicad_does) {
    const fs::path library = shipped / "Regulator_Linear.kicad_sym";
    if (!fs::is_regular_file(library)) GTEST_SKIP() << "Debian's kicad-symbols is not installed";
    const std::string original = read_file(library);
    const std::size_t begin = original.find("\n  (symbol \"") + 1;
    const std::size_t end = original.find("\n  )\n", begin) + 5;
    const std::size_t name_end = original.find('"', begin + 11);
    const std::string name = device_name(original.substr(begin + 11, name_end - begin - 11));
    ASSERT_FALSE(name.empty());

    std::string commented;
    for (std::size_t at = begin; at < end;) {
        const std::size_t line_end = original.find('\n', at) + 1;
        commented += '#';
        commented.append(original, at, line_end - at);
        at = line_end;
    }
    const std::size_t first_line_end = original.find('\n', begin) + 1;
    const std::string with_comments = original.substr(0, begin) + commented +
                                      original.substr(begin, first_line_end - begin) +
                                      "    # 5\" LCD :)\n" + original.substr(first_line_end);
    write_file("lib.kicad_sym", with_comments);
    ASSERT_EQ(run_program({"--quiet", "--name", name, "--library", "lib.kicad_sym", "a"}).status, 0);
    EXPECT_EQ(read_file("lib.kicad_sym"), original.substr(0, begin) + commented + "  " +
                                              symbol_text(name) + original.substr(end - 1));
}

}  // namespace
}  // namespace pinwright
