// The eight-bytes-at-a-time skips, held to the plain byte loop on every
// placement of quotes, escapes and parentheses across a word boundary.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "library/sexpr_scan.h"

namespace pinwright {
namespace {

// From just inside a list: where its closing parenthesis ends, or npos.
std::size_t plain_close(std::string_view text) {
    int depth = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return i + 1;
        } else if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            if (i >= text.size()) return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

std::size_t fast_close(std::string_view text) {
    const char* p = text.data();
    return skip_to_close(p, text.data() + text.size()) ? static_cast<std::size_t>(p - text.data())
                                                       : std::string_view::npos;
}

TEST(skip_to_close, agrees_with_the_byte_loop_at_every_offset) {
    // Each piece put at every offset of a run of padding that crosses
    // several eight-byte words.
    const std::string_view pieces[] = {")",     "()",    "\"\"",   "\"a)\"", "\"\\\"\"", "\"\\\\\"",
                                       "((",    "\")",   "\\",     "))",     "\"(\")",   "x\"\\"};
    for (std::string_view first : pieces) {
        for (std::string_view second : pieces) {
            for (std::size_t gap = 0; gap < 18; ++gap) {
                for (std::size_t lead = 0; lead < 18; ++lead) {
                    const std::string text = std::string(lead, 'a') + std::string(first) +
                                             std::string(gap, ' ') + std::string(second) + ")" +
                                             std::string(9, 'b');
                    ASSERT_EQ(fast_close(text), plain_close(text)) << '"' << text << '"';
                }
            }
        }
    }
}

TEST(skip_to_close, agrees_with_the_byte_loop_on_random_text) {
    std::mt19937 random(42);
    const std::string_view alphabet = "()\"\\ a\n";
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 40, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        ASSERT_EQ(fast_close(text), plain_close(text)) << '"' << text << '"';
    }
}

TEST(innermost_open, finds_the_deepest_list_or_string_left_open) {
    EXPECT_EQ(innermost_open("(a (b) (c", 0), 7u);
    EXPECT_EQ(innermost_open("(a (b \"x)", 0), 6u);
    EXPECT_EQ(innermost_open("(a (b \"\\\"\" (c) ", 0), 3u);
    EXPECT_EQ(innermost_open("(a", 0), 0u);
}

}  // namespace
}  // namespace pinwright
