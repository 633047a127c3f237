// The 64-bytes-at-a-time list skip against a byte-by-byte reading of
// KiCad's rules, on random texts dense in the bytes that matter, so every
// alignment of a quote, an escape, a '#' and a line feed within a block is
// met, both in blocks read from their marks and in those read byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "library/sexpr_scan.h"

namespace pinwright {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// KiCad's reader, one byte at a time: from just inside the list at `at`
// to just past its closing parenthesis.
bool reference_skip(const std::string& text, std::size_t& at) {
    int depth = 1;
    while (at < text.size()) {
        const char c = text[at++];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return true;
        } else if (c == '"') {
            for (;;) {
                if (at >= text.size() || text[at] == '\n') return false;
                const char d = text[at++];
                if (d == '"') break;
                if (d == '\\') {
                    if (at >= text.size() || text[at] == '\n') return false;
                    ++at;
                }
            }
        } else if (c == '#') {
            std::size_t back = at - 1;
            while (blank(text[back - 1])) --back;
            if (text[back - 1] != '\n') continue;
            at = text.find('\n', at);
            if (at == std::string::npos) return false;
        }
    }
    return false;
}

void expect_skip_agrees(const std::string& text) {
    std::size_t expected = 1;
    const bool closes = reference_skip(text, expected);
    const char* p = text.data() + 1;
    ASSERT_EQ(skip_to_close(p, text.data() + text.size()), closes) << ::testing::PrintToString(text);
    if (closes) {
        ASSERT_EQ(static_cast<std::size_t>(p - text.data()), expected)
            << ::testing::PrintToString(text);
    }
}

TEST(skipping_a_list, agrees_with_kicads_rules_byte_by_byte) {
    std::mt19937 random(16);
    // Dense in every byte that matters, or in just parentheses and quotes
    // with a rare other, so that most blocks are read from their marks.
    const std::string dense = "(()\"\"\\#\n\n \t\rab";
    const std::string plain = "((()))\"\"\"ab  ";
    for (int round = 0; round < 200000; ++round) {
        const bool sparse = round % 2 == 1;
        std::string text = "(";
        const std::size_t length = random() % (sparse ? 200 : 48);
        for (std::size_t k = 0; k < length; ++k) {
            const std::string& bytes = sparse && random() % 40 != 0 ? plain : dense;
            text += bytes[random() % bytes.size()];
        }
        expect_skip_agrees(text);
    }
}

TEST(skipping_a_list, agrees_with_kicads_rules_at_every_offset_of_two_pieces) {
    // Each piece put at every offset of a run of padding that crosses
    // two 64-byte blocks.
    const std::string pieces[] = {")",  "()",   "\"\"",  "\"a)\"", "\"\\\"\"", "\"\\\\\"",
                                  "((", "\")",  "\\",    "))",     "\n#)\n",   "x\"\\"};
    for (const std::string& first : pieces) {
        for (const std::string& second : pieces) {
            for (std::size_t gap = 0; gap < 18; ++gap) {
                for (std::size_t lead = 0; lead < 140; ++lead) {
                    std::string text = "(";
                    text.append(lead, 'a').append(first).append(gap, ' ').append(second);
                    text.append(")").append(9, 'b');
                    expect_skip_agrees(text);
                }
            }
        }
    }
}

// The marks of both ways against a loop over the bytes, so that a fault
// shared by both, such as bytes marked in the wrong order, still shows.
TEST(skipping_a_list, marks_each_byte_of_a_block_by_vector_and_by_word) {
    std::mt19937 random(64);
    for (int round = 0; round < 20000; ++round) {
        char block[64];
        // Bytes of interest among all others, high bits and NUL included.
        for (char& c : block)
            c = random() % 2 ? "\"\\\n#()"[random() % 6] : static_cast<char>(random());
        const auto at = [&](char c) {
            std::uint64_t marks = 0;
            for (int k = 0; k < 64; ++k)
                if (block[k] == c) marks |= std::uint64_t{1} << k;
            return marks;
        };
        for (const scan_marks& m : {marks_of(block), marks_of_portable(block)}) {
            ASSERT_EQ(m.quote, at('"'));
            ASSERT_EQ(m.escape, at('\\'));
            ASSERT_EQ(m.line_feed, at('\n'));
            ASSERT_EQ(m.hash, at('#'));
            ASSERT_EQ(m.open, at('('));
            ASSERT_EQ(m.close, at(')'));
        }
    }
}

TEST(innermost_open, finds_the_deepest_list_or_string_left_open) {
    EXPECT_EQ(innermost_open("(a (b) (c", 0), 7u);
    EXPECT_EQ(innermost_open("(a (b \"x)", 0), 6u);
    EXPECT_EQ(innermost_open("(a (b \"\\\"\" (c) ", 0), 3u);
    EXPECT_EQ(innermost_open("(a\n# (b\n", 0), 0u);
    EXPECT_EQ(innermost_open("(a", 0), 0u);
}

}  // namespace
}  // namespace pinwright
