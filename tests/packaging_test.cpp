#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/options.h"
#include "library/kicad_dialect.h"
#include "support.h"
#include "symbol/geometry.h"

namespace pinwright {
namespace {

namespace fs = std::filesystem;
using testing::lines_of;
using testing::read_file;

const std::string source = PINWRIGHT_SOURCE_DIR;
const std::string build = PINWRIGHT_BUILD_DIR;

struct command_result {
    int status = -1;
    std::string output;  // standard output and standard error together
};

command_result shell(const std::string& command) {
    command_result result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char block[4096];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) result.output.append(block, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool have(const std::string& tool) { return shell("command -v " + tool).status == 0; }

// Every option of the table is documented wherever a user looks: its line in
// the help text, an entry in the man page's OPTIONS, a word the completion
// offers.
// Whether `text` holds `word` with `before` right ahead of it and `after`
// right behind.
bool holds(std::string_view text, std::string_view before, std::string_view word,
           std::string_view after) {
    std::string whole(before);
    whole.append(word).append(after);
    return text.find(whole) != std::string_view::npos;
}

TEST(option_table, every_option_is_in_the_help_the_man_page_and_the_completion) {
    const std::string help = help_text();
    const std::string man = read_file(source + "/doc/pinwright.1");
    const std::string completion = read_file(source + "/completion/pinwright.bash");
    const std::size_t list = completion.find("compgen -W \"--") + 12;
    std::string offered(1, ' ');
    offered.append(completion, list, completion.find('"', list) - list).push_back(' ');
    for (const option& o : option_table()) {
        SCOPED_TRACE(std::string(o.word));
        if (o.word != "--help") {
            EXPECT_TRUE(holds(help, "\n", help_line(o), "\n"));
            EXPECT_TRUE(o.help == o.word || holds(o.help, "", o.word, " "));
        }
        std::string roff;
        for (char c : o.word) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_TRUE(holds(man, ".B ", roff, "\n") || holds(man, ".BI ", roff, " "))
            << "no man page entry " << roff;
        EXPECT_TRUE(holds(offered, " ", o.word, " "));
    }
}

TEST(man_page, renders_without_a_warning) {
    const std::string page = source + "/doc/pinwright.1";
    if (!have("groff")) GTEST_SKIP() << "groff is not installed";
    const command_result groff = shell("groff -man -ww -z " + page);
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.output, "");
    if (have("mandoc")) {
        const command_result mandoc = shell("mandoc -Tlint " + page);
        EXPECT_EQ(mandoc.status, 0);
        EXPECT_EQ(mandoc.output, "");
    }
}

// The man page is written by hand, so it is held to the one version there is.
TEST(man_page, names_the_program_version) {
    const std::string title = lines_of(read_file(source + "/doc/pinwright.1")).at(0);
    EXPECT_NE(title.find("\"pinwright " PINWRIGHT_VERSION "\""), std::string::npos) << title;
}

struct completion_case {
    std::string words;  // COMP_WORDS as bash array text; the last word is completed
    std::vector<std::string> replies;
};

void PrintTo(const completion_case& c, std::ostream* os) { *os << c.words; }

class bash_completion : public ::testing::TestWithParam<completion_case> {};

TEST_P(bash_completion, offers_what_fits_the_word) {
    if (!have("bash")) GTEST_SKIP() << "bash is not installed";
    const completion_case& c = GetParam();
    const command_result result =
        shell("bash -c 'source " + source + "/completion/pinwright.bash; COMP_WORDS=(" + c.words +
              "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pinwright; "
              "printf \"%s\\n\" \"${COMPREPLY[@]}\"'");
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> replies = lines_of(result.output);
    if (replies == std::vector<std::string>{""}) replies.clear();
    std::vector<std::string> expected = c.replies;
    std::sort(replies.begin(), replies.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(replies, expected);
}

// What the completion offers comes from the tables the program reads by.
std::vector<std::string> option_words() {
    std::vector<std::string> words;
    for (const option& o : option_table()) words.emplace_back(o.word);
    return words;
}

std::vector<std::string> layout_words() {
    std::vector<std::string> words;
    for (const layout_entry& entry : layout_table()) words.emplace_back(entry.word);
    return words;
}

std::vector<std::string> releases() {
    std::vector<std::string> words;
    for (const kicad_dialect& d : kicad_dialects) words.push_back(std::to_string(d.release));
    return words;
}

INSTANTIATE_TEST_SUITE_P(
    cases, bash_completion,
    ::testing::Values(completion_case{"pinwright \"\"", option_words()},
                      completion_case{"pinwright --ty", {"--type"}},
                      completion_case{"pinwright --TY", {"--type"}},
                      completion_case{"pinwright --v", {"--version"}},
                      completion_case{"pinwright --li", {"--library"}},
                      completion_case{"pinwright a b --q", {"--quiet"}},
                      completion_case{"pinwright --type \"\"", layout_words()},
                      completion_case{"pinwright --kicad_version \"\"", releases()},
                      completion_case{"pinwright --Type q", {"QUAD"}},
                      completion_case{"pinwright --name \"\"", {}},
                      completion_case{"pinwright --package \"\"", {}},
                      completion_case{"pinwright --kicad_version 1", {"10"}},
                      completion_case{"pinwright --name --q", {}},
                      completion_case{"pinwright --fp_filters \"\"", {}},
                      completion_case{"pinwright --kl", {"--klc"}},
                      completion_case{"pinwright pin1 x", {}}));

class library_completion : public testing::scratch_folder {};

TEST_F(library_completion, offers_libraries_after_library_and_any_file_after_pins) {
    if (!have("bash")) GTEST_SKIP() << "bash is not installed";
    for (const char* file : {"a.lib", "b.KiCad_Sym", "c.txt", "lib", "sub/d.kicad_sym"}) {
        fs::create_directories(fs::path(file).parent_path().empty() ? "." : fs::path(file).parent_path());
        testing::write_file(file, "");
    }
    const auto complete = [](const std::string& words) {
        const command_result result =
            shell("bash -c 'source " + source + "/completion/pinwright.bash; COMP_WORDS=(" + words +
                  "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pinwright; "
                  "printf \"%s\\n\" \"${COMPREPLY[@]}\"' | sort");
        return lines_of(result.output);
    };
    EXPECT_EQ(complete("pinwright --LIBRARY \"\""),
              (std::vector<std::string>{"a.lib", "b.KiCad_Sym", "sub"}));
    EXPECT_EQ(complete("pinwright --library sub/"), std::vector<std::string>{"sub/d.kicad_sym"});
    EXPECT_EQ(complete("pinwright --pins \"\""),
              (std::vector<std::string>{"a.lib", "b.KiCad_Sym", "c.txt", "lib", "sub"}));
}

class configuring : public testing::scratch_folder {};

// The install recipe works without the test tools, and a build asked to
// have tests cannot quietly lose them. A hidden GoogleTest stands in for a
// machine without it.
TEST_F(configuring, builds_tests_only_where_googletest_is) {
    if (!have("cmake")) GTEST_SKIP() << "cmake is not installed";
    const std::string hidden = " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DPINWRIGHT_STATIC=OFF";
    const command_result plain = shell("cmake -S " + source + " -B plain" + hidden);
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_NE(read_file("plain/CMakeCache.txt").find("PINWRIGHT_TESTS:BOOL=OFF"), std::string::npos);
    const command_result asked = shell("cmake -S " + source + " -B asked -DPINWRIGHT_TESTS=ON" + hidden);
    EXPECT_NE(asked.status, 0) << asked.output;
}

class installing : public testing::scratch_folder {};

// The README example, run by the given binary in the current folder.
void runs_the_readme_example(const std::string& binary) {
    const command_result run = shell(binary +
                                     " --name my_simple_device --type QUAD pin1 pin2 pin3 pin4"
                                     " pin5 pin6 pin7 pin8");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "\nPins: 8\nSaving library to: my_simple_device.lib\n");
    const std::vector<std::string> lines = lines_of(read_file("my_simple_device.lib"));
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[8], "S -400 -400 400 400 0 1 0 N");
    EXPECT_EQ(lines[16], "X pin8 8 -50 700 300 D 50 50 1 1 P   ");
}

TEST_F(installing, puts_program_man_page_and_completion_under_the_prefix) {
    const command_result install = shell("cmake --install " + build + " --prefix " +
                                         (folder / "prefix").string());
    ASSERT_EQ(install.status, 0) << install.output;
    EXPECT_TRUE(fs::is_regular_file("prefix/share/man/man1/pinwright.1"));
    EXPECT_TRUE(fs::is_regular_file("prefix/share/bash-completion/completions/pinwright"));
    runs_the_readme_example((folder / "prefix/bin/pinwright").string());
}

TEST_F(installing, packs_a_debian_package_that_runs) {
    for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "file"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    const command_result pack =
        shell("cpack --config " + build + "/CPackConfig.cmake -B " + folder.string());
    ASSERT_EQ(pack.status, 0) << pack.output;
    std::string deb;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".deb") deb = entry.path().filename().string();
    const std::string arch = shell("dpkg --print-architecture").output;
    EXPECT_EQ(deb + "\n", "pinwright_" PINWRIGHT_VERSION "_" + arch.substr(0, arch.size() - 1) + ".deb\n");

    EXPECT_EQ(shell("dpkg-deb -f " + deb + " Package Version Section").output,
              "Package: pinwright\nVersion: " PINWRIGHT_VERSION "\nSection: electronics\n");
    EXPECT_NE(shell("dpkg-deb -f " + deb + " Maintainer").output, "");
    EXPECT_NE(shell("dpkg-deb -f " + deb + " Description").output.find("KiCad"), std::string::npos);
    const std::string depends = shell("dpkg-deb -f " + deb + " Depends").output;
#if defined(__SANITIZE_ADDRESS__)
    (void)depends;  // a sanitizer build depends on its runtimes
#elif PINWRIGHT_STATIC_BINARY
    EXPECT_EQ(depends, "\n") << "a static program needs no other package";
#else
    // "Depends: libc6 (>= 2.34), libstdc++6 (>= 12)": only the C and C++ runtimes.
    const std::string list = depends.substr(depends.find(':') + 1);
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        const std::string entry = list.substr(at, end - at);
        const std::size_t begin = entry.find_first_not_of(' ');
        const std::string name = entry.substr(begin, entry.find_first_of(" \n", begin) - begin);
        EXPECT_TRUE(name == "libc6" || name == "libstdc++6" || name == "libgcc-s1") << name;
        at = end + 1;
    }
#endif
    const std::string contents = shell("dpkg-deb -c " + deb).output;
    for (const char* path : {"./usr/bin/pinwright", "./usr/share/man/man1/pinwright.1",
                             "./usr/share/bash-completion/completions/pinwright"})
        EXPECT_NE(contents.find(path), std::string::npos) << path;

    ASSERT_EQ(shell("dpkg-deb -x " + deb + " root").status, 0);
    runs_the_readme_example((folder / "root/usr/bin/pinwright").string());
}

}  // namespace
}  // namespace pinwright
