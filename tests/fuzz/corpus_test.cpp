#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The saved inputs are the tricky command lines; the fuzz checks abort the
// run on the first one that breaks a promise, naming what broke.
TEST(fuzz_corpus, every_saved_input_keeps_the_promises) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PINWRIGHT_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string input((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no saved inputs in " << PINWRIGHT_CORPUS;
}

}  // namespace
