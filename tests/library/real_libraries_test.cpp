// The symbol libraries KiCad ships (Debian's kicad-symbols), and libraries
// saved by KiCad 7 to 10 found at PINWRIGHT_KICAD_LIBRARIES, which nobody
// here wrote: adding a symbol, replacing the first one and adding again
// must leave every byte outside that symbol's place as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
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

// A line with its quoted strings as S, its numbers as N, a pin's
// electrical type as T and a stroke's or fill's type as W: lines of one
// shape are the same tokens laid out alike.
std::string shape_of(std::string_view line) {
    std::string shape;
    if (const std::size_t type = line.find("(type "); type != std::string_view::npos) {
        const std::size_t type_end = line.find(')', type);
        if (type_end != std::string_view::npos)
            return shape_of(line.substr(0, type)) + "(type W" + shape_of(line.substr(type_end));
    }
    if (const std::size_t pin = line.find("(pin "); pin != std::string_view::npos) {
        const std::size_t type_end = line.find(' ', pin + 5);
        shape = shape_of(line.substr(0, pin)) + "(pin T";
        return type_end == std::string_view::npos ? shape : shape + shape_of(line.substr(type_end));
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const bool starts_token = i == 0 || line[i - 1] == ' ' || line[i - 1] == '(';
        const auto digit = [&](std::size_t at) { return at < line.size() && line[at] >= '0' && line[at] <= '9'; };
        if (c == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i)
                if (line[i] == '\\') ++i;
            shape += 'S';
        } else if (starts_token && (digit(i) || (c == '-' && digit(i + 1)))) {
            while (i + 1 < line.size() && (digit(i + 1) || line[i + 1] == '.')) ++i;
            shape += 'N';
        } else {
            shape += c;
        }
    }
    return shape;
}

// Libraries saved by KiCad 7, 8, 9 and 10 (Espressif's, SparkFun's, ...),
// gathered at one's desk; the suite skips this without them.
TEST_F(shipped_libraries, of_kicad_7_to_10_get_symbols_in_their_own_dialect) {
    const char* folder = std::getenv("PINWRIGHT_KICAD_LIBRARIES");
    if (!folder) GTEST_SKIP() << "PINWRIGHT_KICAD_LIBRARIES names no folder of KiCad 7 to 10 libraries";
    // Each release's line shapes, from all of its libraries: one without
    // pins or rectangles cannot show how KiCad writes them.
    std::vector<std::pair<fs::path, int>> libraries;
    std::map<int, std::set<std::string>> shapes;
    // And the shapes of the lines every root symbol of a release holds, which
    // the added one must hold too.
    std::map<int, std::optional<std::set<std::string>>> in_every_symbol;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".kicad_sym") continue;
        splice at;
        ASSERT_FALSE(find_kicad_place(read_file(entry.path()), "pinwright_added", at))
            << entry.path();
        if (at.version < 20220914) continue;
        const int release = kicad_release(at.version);
        libraries.emplace_back(entry.path(), release);
        std::optional<std::set<std::string>>& common = in_every_symbol[release];
        std::set<std::string> symbol_shapes;
        bool root = false;
        std::size_t top = std::string::npos;  // the indent of top-level symbols
        for (std::string_view line : testing::lines_of(read_file(entry.path()))) {
            // A library of CR LF line ends has lines of the same shapes.
            if (line.ends_with('\r')) line.remove_suffix(1);
            const std::string shape = shape_of(line);
            shapes[release].insert(shape);
            const std::size_t depth = line.find_first_not_of(" \t");
            if (line.compare(depth, 8, "(symbol ") == 0 && top == std::string::npos) top = depth;
            if (line.compare(depth, 8, "(symbol ") == 0 && depth == top) {
                symbol_shapes.clear();
                root = line.find("(extends") == std::string::npos;
            }
            symbol_shapes.insert(shape);
            if (root && line.size() == depth + 1 && line[depth] == ')' && depth == top) {
                if (!common) {
                    common = symbol_shapes;
                } else {
                    std::set<std::string> both;
                    for (const std::string& s : *common)
                        if (symbol_shapes.count(s)) both.insert(s);
                    common = both;
                }
                root = false;
            }
        }
    }
    ASSERT_FALSE(libraries.empty());
    for (const auto& [path, release] : libraries) {
        SCOPED_TRACE(path.string());
        const std::string original = read_file(path);
        write_file("lib.kicad_sym", original);
        const auto add = [](const std::string& name) {
            return run_program({"--quiet", "--name", name, "--type", "QUAD", "--auto_pin_type",
                                "--library", "lib.kicad_sym", "VCC", "GND", "~RESET", "", "IO1",
                                "IO2", "IO3", "IO4", "IO5", "IO6", "IO7", "IO8"});
        };

        // Only lines are added, each of a shape that release's libraries
        // hold.
        ASSERT_EQ(add("pinwright_added").status, 0);
        const std::string with_added = read_file("lib.kicad_sym");
        std::size_t begin = 0;
        while (begin < original.size() && original[begin] == with_added[begin]) ++begin;
        begin = original.rfind('\n', begin - 1) + 1;
        const std::size_t added = with_added.size() - original.size();
        ASSERT_EQ(with_added.substr(0, begin) + with_added.substr(begin + added), original);
        std::set<std::string> our_shapes;
        for (std::string_view line : testing::lines_of(with_added.substr(begin, added))) {
            if (line.ends_with('\r')) line.remove_suffix(1);
            EXPECT_TRUE(shapes[release].count(shape_of(line))) << line;
            our_shapes.insert(shape_of(line));
        }
        for (const std::string& shape : in_every_symbol[release].value_or(std::set<std::string>()))
            EXPECT_TRUE(our_shapes.count(shape)) << "KiCad " << release << " writes " << shape;
        ASSERT_EQ(add("pinwright_added").status, 0);
        ASSERT_EQ(read_file("lib.kicad_sym"), with_added);

        // Put over the first symbol, it is the same text at that place.
        const std::size_t first = original.find("(symbol \"");
        const std::string first_name =
            device_name(original.substr(first + 9, original.find('"', first + 9) - first - 9));
        if (first_name.empty()) continue;
        ASSERT_EQ(add(first_name).status, 0);
        const std::string replaced = read_file("lib.kicad_sym");
        ASSERT_EQ(replaced.substr(0, first), with_added.substr(0, first));
        const std::string ours = with_added.substr(begin, added);
        const std::string ours_renamed = [&] {
            std::string text = ours.substr(ours.find('('));
            for (std::size_t at_name; (at_name = text.find("pinwright_added")) != std::string::npos;)
                text.replace(at_name, 15, pinwright::kicad_symbol_name(first_name));
            return text.substr(0, text.size() - 1);
        }();
        EXPECT_EQ(replaced.substr(first, ours_renamed.size()), ours_renamed);
    }
}

}  // namespace
}  // namespace pinwright
