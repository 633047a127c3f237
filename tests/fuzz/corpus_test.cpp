/*
 * Replays each saved fuzz input through fuzz_check as a separate test and fails with the promise
 * that broke. A further test calls fuzz_check directly, to see that it clears up its folder and
 * returns a reason when it cannot make one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> corpus_files() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PINWRIGHT_CORPUS))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting keeps the order of the tests stable.
    std::sort(names.begin(), names.end());
    return names;
}

// The saved inputs are the tricky command lines; each is a test of its own,
// named after its file.
class fuzz_corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(fuzz_corpus, keeps_the_promises) {
    std::ifstream in(fs::path(PINWRIGHT_CORPUS) / GetParam(), std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto broken = fuzz_check(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    EXPECT_FALSE(broken) << *broken;
}

INSTANTIATE_TEST_SUITE_P(saved, fuzz_corpus, ::testing::ValuesIn(corpus_files()),
                         [](const auto& info) {
                             // GoogleTest wants unique names of letters, digits and underscores,
                             // so files must not differ in punctuation alone: "a-b" and "a.b"
                             // would both become "a_b".
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(fuzz_check, leaves_no_folder_and_reports_instead_of_aborting) {
    const fs::path scratch = fs::temp_directory_path() / ("pinwright-corpus-" + std::to_string(::getpid()));
    fs::create_directory(scratch);
    // The explicit length keeps the NUL bytes that separate the arguments; without it the string
    // would end after "--name".
    const std::string input = std::string("--name\0chip\0a\0b", 15);
    EXPECT_FALSE(fuzz_check(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), scratch));
    EXPECT_TRUE(fs::is_empty(scratch));
    // With the parent folder gone, the second call cannot create its own folder inside it.
    fs::remove(scratch);
    const auto broken =
        fuzz_check(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), scratch);
    ASSERT_TRUE(broken);
    EXPECT_EQ(*broken, "cannot make a scratch folder");
}

}  // namespace
