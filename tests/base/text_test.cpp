#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "base/text.h"

namespace pinwright {
namespace {

// A byte that is not ASCII, or a NUL, at every place of a text of ASCII,
// whether it falls in a block read at once, a word read eight bytes at a
// time or the tail, or across their bounds.
TEST(utf8_text, is_told_from_other_bytes_at_every_place) {
    const struct {
        std::string_view bytes;
        bool utf8;
    } cases[] = {{"\xC2\xB5", true},      {"\xE2\x82\xAC", true}, {"\xF0\x9F\x98\x80", true},
                 {std::string_view("\0", 1), false}, {"\x80", false},  {"\xC2", false},
                 {"\xC0\xAF", false},     {"\xED\xA0\x80", false}, {"\xFF", false}};
    for (const auto& c : cases) {
        for (std::size_t at = 0; at <= 530; ++at) {
            std::string text(530, 'a');
            text.insert(at, c.bytes);
            ASSERT_EQ(is_utf8(text), c.utf8) << c.bytes.size() << " bytes at " << at;
        }
    }
    EXPECT_TRUE(is_utf8(std::string(530, '\x7F')));
    EXPECT_TRUE(is_utf8(std::string(530, '\x01')));
    EXPECT_TRUE(is_utf8(""));
}

// Every length through each way of copying, and the bytes around the copy
// left alone.
TEST(putting_text, copies_every_length_and_no_more) {
    const std::string source = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH";
    for (std::size_t n = 0; n <= 40; ++n) {
        std::string buffer(50, '#');
        const char* end = put_text(buffer.data() + 1, std::string_view(source).substr(3, n));
        EXPECT_EQ(end, buffer.data() + 1 + n);
        std::string expected(1, '#');
        expected.append(source, 3, n).append(49 - n, '#');
        EXPECT_EQ(buffer, expected) << n;
    }
}

// The word-at-a-time search against the byte loop of string_view::find,
// from every start, with the byte at every place of texts of every length
// through two words and a tail, among bytes one bit from it, whose words
// would carry or borrow into it.
TEST(finding_a_byte, agrees_with_the_byte_loop) {
    for (const char c : {',', '\t', '\0', '\x80', '\xFF', '\x7F', '\x01'}) {
        const auto near = [&](std::size_t i) {
            const unsigned flips[] = {0x01, 0x80, 0x7F, 0xFF, 0x20};
            return static_cast<char>(static_cast<unsigned char>(c) ^ flips[i % 5]);
        };
        for (std::size_t n = 0; n <= 24; ++n) {
            for (std::size_t at = 0; at <= n; ++at) {  // at == n: nowhere
                std::string text(n, ' ');
                for (std::size_t i = 0; i < n; ++i) text[i] = i == at ? c : near(i);
                if (at + 9 < n) text[at + 9] = c;  // and again, a word on
                for (std::size_t from = 0; from <= n; ++from) {
                    const std::size_t expected = std::min(text.find(c, from), text.size());
                    ASSERT_EQ(find_byte(text, from, c), expected)
                        << ::testing::PrintToString(text) << " from " << from;
                }
            }
        }
    }
}

// The word-at-a-time test against the byte loop, with each byte at every
// place of texts of every length through the ways it reads them.
TEST(graphic_ascii, is_told_as_by_the_byte_loop) {
    const auto by_bytes = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x21 && static_cast<unsigned char>(c) <= 0x7E;
        });
    };
    for (std::size_t n = 0; n <= 40; ++n) {
        for (std::size_t at = 0; at < n; ++at) {
            for (int c = 0; c < 256; ++c) {
                std::string text(n, 'A' + static_cast<char>(n % 26));
                text[at] = static_cast<char>(c);
                ASSERT_EQ(is_graphic_ascii(text), by_bytes(text)) << n << " bytes, " << c << " at " << at;
            }
        }
    }
    EXPECT_TRUE(is_graphic_ascii(""));
    EXPECT_TRUE(is_graphic_ascii("!~!~!~!~!"));
}

// Every pair of bytes against folding both by hand, as the C locale does.
TEST(comparing_ignoring_case, folds_ascii_letters_alone) {
    const auto fold = [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            const char a = static_cast<char>(x), b = static_cast<char>(y);
            ASSERT_EQ(equals_ignore_case({&a, 1}, {&b, 1}), fold(x) == fold(y)) << x << " " << y;
        }
    }
    EXPECT_TRUE(equals_ignore_case("Power_IN", "power_in"));
    EXPECT_FALSE(equals_ignore_case("power_in", "power_i"));
}

}  // namespace
}  // namespace pinwright
