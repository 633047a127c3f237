/*
 * Checks what the project ships beside its code: the man page, the bash completion, the configure
 * and install steps, and the packages. Most checks run a real tool through `shell` and compare its
 * output, or the files it leaves, with the source tree or with the tables the program itself
 * reads. Where a needed tool is missing, `have` turns the test into a skip. The fixtures built on
 * `scratch_folder` work with relative paths, so commands and file reads meet in the same current
 * folder. The install and packing tests take the build folder as it stands, so the build must be
 * finished before they run.
 */
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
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

// The status stays -1 unless the command ended by exiting, so a check against 0 also catches an
// abnormal end.
struct command_result {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Runs the command through the system shell and gathers what it prints. The appended redirection
// belongs to the last command of the string: in "a | sort" only sort's error messages are
// captured, and the status is sort's as well.
command_result shell(const std::string& command) {
    command_result result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    char block[4096];
    // Reading goes on until end of file before pclose, so the command can't stall on a full pipe
    // or lose its reader halfway. Each block is appended by its count, as fread adds no
    // terminator.
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) result.output.append(block, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not an exit code: an exit with 3 has to be unpacked by
    // WEXITSTATUS to give 3.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// `command -v` is built into the shell and only looks the name up, so asking for a tool doesn't
// run it.
bool have(const std::string& tool) { return shell("command -v " + tool).status == 0; }

// Every option of the table is documented wherever a user looks: its line in
// the help text, an entry in the man page's OPTIONS, a word the completion
// offers.
// Whether `text` holds `word` with `before` right ahead of it and `after`
// right behind.
bool holds(std::string_view text, std::string_view before, std::string_view word,
           std::string_view after) {
    // The neighbours are joined to the word before searching so that a longer word can't stand in
    // for a shorter one: with a space on both sides, "--type" is not found in " --types ".
    std::string whole(before);
    whole.append(word).append(after);
    return text.find(whole) != std::string_view::npos;
}

TEST(option_table, every_option_is_in_the_help_the_man_page_and_the_completion) {
    const std::string help = help_text();
    const std::string man = read_file(source + "/doc/pinwright.1");
    const std::string completion = read_file(source + "/completion/pinwright.bash");
    // The text searched for has 12 characters up to and including its quote, so `list` lands on
    // the first option's "--". Having the dashes in the search passes over any word list that
    // doesn't start with an option.
    const std::size_t list = completion.find("compgen -W \"--") + 12;
    // A space is put at both ends of the copied list so that its first and last words also match
    // when looked up between two spaces.
    std::string offered(1, ' ');
    offered.append(completion, list, completion.find('"', list) - list).push_back(' ');
    for (const option& o : option_table()) {
        SCOPED_TRACE(std::string(o.word));
        // The --help option is excused only from the help text checks; the man page and the
        // completion must still have it.
        if (o.word != "--help") {
            EXPECT_TRUE(holds(help, "\n", help_line(o), "\n"));
            // The option's help is either the bare word or holds the word followed by a space, as
            // it does when an argument comes after it.
            EXPECT_TRUE(o.help == o.word || holds(o.help, "", o.word, " "));
        }
        std::string roff;
        // The page must write each dash as an escaped minus, so "--klc" is looked for as
        // "\-\-klc".
        for (char c : o.word) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        // An entry is the word alone in bold, ending its line, or the word in bold followed by an
        // argument in italics, hence the newline in one search and the space in the other.
        EXPECT_TRUE(holds(man, ".B ", roff, "\n") || holds(man, ".BI ", roff, " "))
            << "no man page entry " << roff;
        EXPECT_TRUE(holds(offered, " ", o.word, " "));
    }
}

TEST(man_page, renders_without_a_warning) {
    const std::string page = source + "/doc/pinwright.1";
    if (!have("groff")) GTEST_SKIP() << "groff is not installed";
    // With -ww groff reports every warning and with -z it prints no formatted page, so whatever is
    // left in the output is a complaint. A warning need not change the exit status, which is why
    // the output is checked too.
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
    // Only the first line is searched, so the version has to stand in the page's title line. The
    // quotes in the search close the version off: a page naming 1.2.1 would not pass for 1.2.
    const std::string title = lines_of(read_file(source + "/doc/pinwright.1")).at(0);
    EXPECT_NE(title.find("\"pinwright " PINWRIGHT_VERSION "\""), std::string::npos) << title;
}

struct completion_case {
    std::string words;  // COMP_WORDS as bash array text; the last word is completed
    std::vector<std::string> replies;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `completion_case`. A failing case is then shown by its command line.
void PrintTo(const completion_case& c, std::ostream* os) { *os << c.words; }

class bash_completion : public ::testing::TestWithParam<completion_case> {};

TEST_P(bash_completion, offers_what_fits_the_word) {
    if (!have("bash")) GTEST_SKIP() << "bash is not installed";
    const completion_case& c = GetParam();
    // Sets the variables bash would set, calls the completion function and prints one reply a
    // line. The script stands in single quotes so that bash, not the outer shell, expands it;
    // `words` therefore can't hold a single quote. For "pinwright --ty" there are two words and
    // COMP_CWORD is 1.
    const command_result result =
        shell("bash -c 'source " + source + "/completion/pinwright.bash; COMP_WORDS=(" + c.words +
              "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pinwright; "
              "printf \"%s\\n\" \"${COMPREPLY[@]}\"'");
    ASSERT_EQ(result.status, 0) << result.output;
    std::vector<std::string> replies = lines_of(result.output);
    // printf uses its format once even without arguments, so an empty COMPREPLY still prints one
    // blank line. Without this step the cases that expect no reply would compare {""} with {}.
    if (replies == std::vector<std::string>{""}) replies.clear();
    std::vector<std::string> expected = c.replies;
    // The order of replies doesn't matter, but a word offered twice still fails, since sorting
    // keeps duplicates.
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

// A quoted empty last word stands for a cursor after a space. The cases also fix that case is
// ignored in options and values, that an option's value is not completed as an option ("--name
// --q" gives nothing), and that a plain word after a pin name gets no reply. A new release
// starting with 1 would change the expected {"10"}.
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
                      completion_case{"pinwright --units \"\"", {"port"}},
                      completion_case{"pinwright --kicad_version 1", {"10"}},
                      completion_case{"pinwright --name --q", {}},
                      completion_case{"pinwright --fp_filters \"\"", {}},
                      completion_case{"pinwright --kl", {"--klc"}},
                      completion_case{"pinwright pin1 x", {}}));

class library_completion : public testing::scratch_folder {};

TEST_F(library_completion, offers_libraries_after_library_and_any_file_after_pins) {
    if (!have("bash")) GTEST_SKIP() << "bash is not installed";
    for (const char* file : {"a.lib", "b.KiCad_Sym", "c.txt", "lib", "sub/d.kicad_sym"}) {
        // A name without a folder has an empty parent path, which can't be created; "." already
        // exists, so the call then does nothing.
        fs::create_directories(fs::path(file).parent_path().empty() ? "." : fs::path(file).parent_path());
        testing::write_file(file, "");
    }
    // Sorting in the pipe gives the replies a fixed order, so the expected lists below must be in
    // sorted order.
    const auto complete = [](const std::string& words) {
        const command_result result =
            shell("bash -c 'source " + source + "/completion/pinwright.bash; COMP_WORDS=(" + words +
                  "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pinwright; "
                  "printf \"%s\\n\" \"${COMPREPLY[@]}\"' | sort");
        return lines_of(result.output);
    };
    // Neither c.txt nor the bare name lib is offered, while the folder sub is, so that a user can
    // go on into it. The extension counts in any case, as b.KiCad_Sym shows.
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
    // CMake treats a package disabled this way as not found, even on a machine that has it.
    const std::string hidden = " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DPINWRIGHT_STATIC=OFF";
    const command_result plain = shell("cmake -S " + source + " -B plain" + hidden);
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_NE(read_file("plain/CMakeCache.txt").find("PINWRIGHT_TESTS:BOOL=OFF"), std::string::npos);
    // A second build folder is used because the first one's cache already holds PINWRIGHT_TESTS as
    // OFF.
    const command_result asked = shell("cmake -S " + source + " -B asked -DPINWRIGHT_TESTS=ON" + hidden);
    EXPECT_NE(asked.status, 0) << asked.output;
}

class installing : public testing::scratch_folder {};

// The README example, run by the given binary in the current folder.
void runs_the_readme_example(const std::string& binary) {
    const command_result run = shell(binary +
                                     " --name my_simple_device --type QUAD pin1 pin2 pin3 pin4"
                                     " pin5 pin6 pin7 pin8");
    // A failed ASSERT returns from this helper only, not from the test that called it. The check
    // on the line count below likewise guards the two indexed reads after it.
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "\nPins: 8\nSaving library to: my_simple_device.lib\n");
    const std::vector<std::string> lines = lines_of(read_file("my_simple_device.lib"));
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[8], "S -400 -400 400 400 0 1 0 N");
    // The pin starts at y 700 and runs 300 down, so it ends at 400, the top edge of the rectangle
    // above.
    EXPECT_EQ(lines[16], "X pin8 8 -50 700 300 D 50 50 1 1 P   ");
}

// The text of a gzip file, or what gzip says of it.
std::string gunzipped(const fs::path& file) { return shell("gzip -dc " + file.string()).output; }

TEST_F(installing, puts_program_man_page_completion_and_notices_under_the_prefix) {
    const command_result install = shell("cmake --install " + build + " --prefix " +
                                         (folder / "prefix").string());
    ASSERT_EQ(install.status, 0) << install.output;
    // The build's own program, not the one linked for the Debian package.
    EXPECT_EQ(read_file("prefix/bin/pinwright"), read_file(PINWRIGHT_BINARY));
    const std::string man = read_file(source + "/doc/pinwright.1");
    if (have("gzip"))
        EXPECT_EQ(gunzipped("prefix/share/man/man1/pinwright.1.gz"), man);
    else
        EXPECT_EQ(read_file("prefix/share/man/man1/pinwright.1"), man);
    EXPECT_TRUE(fs::is_regular_file("prefix/share/bash-completion/completions/pinwright"));
    for (const char* notice : {"LICENSE", "CHANGELOG.md"})
        EXPECT_EQ(read_file(fs::path("prefix/share/doc/pinwright") / notice),
                  read_file(source + "/" + notice));
    // These two belong to the Debian package alone; a plain install must not leave them under the
    // prefix.
    EXPECT_FALSE(fs::exists("prefix/share/doc/pinwright/copyright"));
    EXPECT_FALSE(fs::exists("prefix/share/lintian"));
    runs_the_readme_example((folder / "prefix/bin/pinwright").string());
}

// Packs the finished build with the given CPack generator into the current
// folder; the package's file name, or "" with the reason recorded.
std::string pack(const std::string& generator, const std::string& extension) {
    const command_result pack = shell("cpack -G " + generator + " --config " + build +
                                      "/CPackConfig.cmake -B " + fs::current_path().string());
    // An ASSERT can't be used in a function that returns a value, so the failure is recorded and
    // the search goes on; callers stop on the empty name instead.
    EXPECT_EQ(pack.status, 0) << pack.output;
    // Only the folder's own entries are looked at and the first match wins, so the folder should
    // hold no earlier package of that kind. The whole ending is compared because path::extension
    // would give just ".gz" for ".tar.gz".
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().string().ends_with(extension)) return entry.path().filename().string();
    ADD_FAILURE() << "no " << extension << " file";
    return "";
}

// Debian's tools for the package, and gzip, which its manual and
// changelogs need.
bool have_debian_tools() {
    for (const char* tool : {"cpack", "dpkg", "dpkg-deb", "dpkg-shlibdeps", "file", "gzip"})
        if (!have(tool)) return false;
    return true;
}

// The package's program is linked dynamically, whatever the build's own is,
// and needs only the C and C++ runtimes and expat: "libc6 (>= 2.34),
// libexpat1 (>= 2.0.1), libgcc-s1 (>= 3.0), libstdc++6 (>= 11)".
void expect_only_the_runtimes(const std::string& depends) {
    std::vector<std::string> names;
    std::istringstream list(depends);
    // Entries are split at commas and only the first word of each is kept, which drops the space
    // before it and the version after it: " libgcc-s1 (>= 3.0)" gives "libgcc-s1".
    for (std::string entry; std::getline(list, entry, ',');)
        std::istringstream(entry) >> names.emplace_back();
    for (const char* runtime : {"libc6", "libstdc++6", "libexpat1"})
        EXPECT_NE(std::find(names.begin(), names.end(), runtime), names.end()) << depends;
    // libgcc-s1 is allowed here but not demanded above, so a program that doesn't need it passes
    // too.
    for (const std::string& name : names)
        EXPECT_TRUE(name == "libc6" || name == "libstdc++6" || name == "libgcc-s1" ||
                    name == "libexpat1")
            << depends;
}

TEST_F(installing, packs_a_debian_package_with_its_fields_and_dependencies) {
    if (!have_debian_tools()) GTEST_SKIP() << "Debian's packaging tools are not installed";
    const std::string deb = pack("DEB", ".deb");
    ASSERT_NE(deb, "");
    // The output ends in a newline, which is cut off below: "amd64\n" makes the file name end in
    // "-1_amd64.deb".
    const std::string arch = shell("dpkg --print-architecture").output;
    EXPECT_EQ(deb + "\n",
              "pinwright_" PINWRIGHT_VERSION "-1_" + arch.substr(0, arch.size() - 1) + ".deb\n");
    // Asked for several fields, dpkg-deb puts each name before its value; asked for one, it prints
    // the value alone, as the checks below expect.
    EXPECT_EQ(shell("dpkg-deb -f " + deb + " Package Version Section Priority").output,
              "Package: pinwright\nVersion: " PINWRIGHT_VERSION "-1\nSection: electronics\n"
              "Priority: optional\n");
    for (const char* field : {"Maintainer", "Homepage"})
        EXPECT_NE(shell("dpkg-deb -f " + deb + " " + field).output, "\n") << field;
    EXPECT_NE(shell("dpkg-deb -f " + deb + " Description").output.find("KiCad"), std::string::npos);
    // A sanitizer build depends on the sanitizers' runtimes as well.
    if (!testing::address_sanitized)
        expect_only_the_runtimes(shell("dpkg-deb -f " + deb + " Depends").output);
}

// The lines of LICENSE from its permission notice on, as a copyright file
// in Debian's machine-readable form holds them.
std::string licence_as_debian_writes_it() {
    // Should the notice not be found, substr throws and the test fails rather than comparing with
    // an empty text.
    const std::string licence = read_file(source + "/LICENSE");
    std::string text;
    // A field's further lines must start with a space, and an empty line would end the paragraph,
    // so it is written as " ." instead.
    for (const std::string& line : lines_of(licence.substr(licence.find("Permission"))))
        text.append(line.empty() ? " ." : " " + line).push_back('\n');
    return text;
}

TEST_F(installing, packs_a_debian_package_that_carries_its_notices_and_runs) {
    if (!have_debian_tools()) GTEST_SKIP() << "Debian's packaging tools are not installed";
    const std::string deb = pack("DEB", ".deb");
    ASSERT_NE(deb, "");
    // This only unpacks the files, so it needs no root rights and leaves the system's package
    // database alone.
    ASSERT_EQ(shell("dpkg -x " + deb + " root").status, 0);
    const fs::path doc = "root/usr/share/doc/pinwright";
    EXPECT_EQ(gunzipped(doc / "changelog.gz"), read_file(source + "/CHANGELOG.md"));
    EXPECT_NE(gunzipped(doc / "changelog.Debian.gz")
                  .find("pinwright (" PINWRIGHT_VERSION "-1) unstable; urgency=medium\n"),
              std::string::npos);
    const std::string copyright = read_file(doc / "copyright");
    EXPECT_TRUE(copyright.starts_with(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
    // The licence text must follow its field line directly, and the leading newline makes sure the
    // field starts a line.
    EXPECT_NE(copyright.find("\nLicense: Expat\n" + licence_as_debian_writes_it()),
              std::string::npos)
        << copyright;
    EXPECT_EQ(gunzipped("root/usr/share/man/man1/pinwright.1.gz"),
              read_file(source + "/doc/pinwright.1"));
    EXPECT_TRUE(fs::is_regular_file("root/usr/share/bash-completion/completions/pinwright"));
    runs_the_readme_example((folder / "root/usr/bin/pinwright").string());
}

// Debian's own checker finds nothing to warn of, let alone an error.
TEST_F(installing, packs_a_debian_package_that_lintian_passes) {
    if (!have_debian_tools()) GTEST_SKIP() << "Debian's packaging tools are not installed";
    if (!have("lintian")) GTEST_SKIP() << "lintian is not installed";
    const std::string deb = pack("DEB", ".deb");
    ASSERT_NE(deb, "");
    // Warnings are named here so that they too make the exit status nonzero.
    const command_result lintian = shell("lintian --fail-on error,warning " + deb);
    EXPECT_EQ(lintian.status, 0) << lintian.output;
}

// A release tarball carries the build's own program, static where the
// build is, beside the notices any copy must keep.
TEST_F(installing, packs_a_tarball_of_the_builds_own_program) {
    for (const char* tool : {"cpack", "tar", "file"})
        if (!have(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string tarball = pack("TGZ", ".tar.gz");
    ASSERT_NE(tarball, "");
    ASSERT_EQ(shell("tar -xzf " + tarball).status, 0);
    // The archive is expected to hold one top folder named like itself without the ending, so 7
    // characters are cut off.
    const fs::path top = tarball.substr(0, tarball.size() - std::string_view(".tar.gz").size());
    for (const char* notice : {"LICENSE", "CHANGELOG.md"})
        EXPECT_EQ(read_file(top / "share/doc/pinwright" / notice), read_file(source + "/" + notice));
    const std::string kind = shell("file -b " + (top / "bin/pinwright").string()).output;
    // The comparison works both ways: a static build must be reported as static, and any other
    // must not be.
    EXPECT_EQ(kind.find("statically linked") != std::string::npos, bool(PINWRIGHT_STATIC_BINARY))
        << kind;
    runs_the_readme_example((folder / top / "bin/pinwright").string());
}

}  // namespace
}  // namespace pinwright
