#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pinwright {

// Copies `text` to `at` and returns the end. The short texts that make up
// most of a pin line go by two fixed-size moves, which stay inline, rather
// than a call to memcpy; no byte outside `text` is read.
inline char* put_text(char* at, std::string_view text) {
    const std::size_t n = text.size();
    const char* from = text.data();
    if (n > 16) {
        std::memcpy(at, from, n);
    } else if (n >= 8) {
        std::memcpy(at, from, 8);
        std::memcpy(at + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(at, from, 4);
        std::memcpy(at + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        at[0] = from[0];
        at[n / 2] = from[n / 2];
        at[n - 1] = from[n - 1];
    }
    return at + n;
}

// ASCII-only case folding, as strcasecmp does in the C locale, so a UTF-8
// byte never matches an ASCII one by accident. Inline, as every scan calls
// it several times per argument.
inline bool equals_ignore_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        // Two bytes apart only in 0x20 are one letter in both cases when
        // they are a letter at all; most words match byte for byte.
        if ((x ^ y) != 0x20 || static_cast<unsigned char>((x | 0x20) - 'a') > 'z' - 'a')
            return false;
    }
    return true;
}

// ASCII classes and upper case as the C locale has them: a UTF-8 byte is
// never a digit or a letter.
inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// White space as isspace sees it in the C locale: what atoi and a
// spreadsheet's padding skip.
inline bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The high bit of each byte of `word` that is `c`, and of no other.
inline std::uint64_t bytes_of(std::uint64_t word, char c) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t x = word ^ (0x0101010101010101u * static_cast<unsigned char>(c));
    // The sum carries into a byte's high bit from a low bit, never into the
    // next byte.
    return ~(((x & low7) + low7) | x | low7);
}

// Where the first `c` at or after `from` is in `text`, or its size: a word
// at a time, as a table's fields are mostly a few bytes long, which a call
// to memchr costs more than searching.
inline std::size_t find_byte(std::string_view text, std::size_t from, char c) {
    std::size_t at = from;
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        const std::uint64_t found = bytes_of(word, c);
        if (found != 0) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(found)
                                                                       : std::countl_zero(found);
            return at + static_cast<std::size_t>(bit) / 8;
        }
    }
    while (at < text.size() && text[at] != c) ++at;
    return at;
}

// A text of 1 to 16 bytes as two words, every byte of which is one of its
// own: its first and last eight, overlapping where it is shorter; under 8
// bytes its first and last four, in one word given twice; under 4 its
// bytes 0, n/2, n-1 and 0 again, in the same way. With its length they tell
// the text from every other, and a test of every byte of them tests each of
// its bytes: two loads, where a byte loop would wait on each byte. A longer
// text gives its first and last eight.
struct text_words {
    std::uint64_t first = 0, last = 0;
};

constexpr text_words words_of(std::string_view text) {
    const std::size_t n = text.size();
    const auto load = [&](std::size_t at, std::size_t width) {
        std::uint64_t word = 0;
        if (std::is_constant_evaluated()) {
            for (std::size_t i = 0; i < width; ++i) {
                const std::size_t byte =
                    std::endian::native == std::endian::little ? i : width - 1 - i;
                word |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << 8 * byte;
            }
        } else if (width == 8) {
            std::memcpy(&word, text.data() + at, 8);
        } else {
            std::uint32_t half;
            std::memcpy(&half, text.data() + at, 4);
            word = half;
        }
        return word;
    };
    if (n >= 8) return {load(0, 8), load(n - 8, 8)};
    std::uint64_t low = 0, high = 0;
    if (n >= 4) {
        low = load(0, 4);
        high = load(n - 4, 4);
    } else {
        const auto byte = [&](std::size_t i) {
            return std::uint64_t{static_cast<unsigned char>(text[i])};
        };
        low = high = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16 | byte(0) << 24;
    }
    const std::uint64_t word = high << 32 | low;
    return {word, word};
}

// Whether every byte of `text` is printable ASCII other than the space,
// 0x21 to 0x7E, as most names' are: by words, where a byte loop would wait
// on each byte.
inline bool is_graphic_ascii(std::string_view text) {
    // A byte below 0x21 borrows into its high bit when 0x21 is taken from
    // it, one above 0x7E has it set or carries into it when 1 is added.
    const auto graphic = [](std::uint64_t word) {
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        return ((((word - 0x21 * ones) & ~word) | (word + ones) | word) & highs) == 0;
    };
    const std::size_t n = text.size();
    if (n == 0) return true;
    if (n <= 16) {
        const text_words words = words_of(text);
        return graphic(words.first) && (n < 8 || graphic(words.last));  // one word under 8
    }
    for (std::size_t at = 0; n - at > 8; at += 8)
        if (!graphic(words_of(text.substr(at, 8)).first)) return false;
    return graphic(words_of(text).last);
}

// The library format splits its lines at these bytes and cannot escape them.
bool holds_blank(std::string_view text);

// `text` in double quotes, as every message shows a name or a value.
std::string quoted(std::string_view text);

// Whether `text` is UTF-8 (RFC 3629: no overlong forms, no surrogates)
// without a NUL byte: KiCad reads each line of a library as UTF-8 and
// drops what it cannot convert.
bool is_utf8(std::string_view text);

// The length of the UTF-8 sequence that starts at `at`, 0 when none does
// (or a NUL byte stands there).
std::size_t utf8_sequence(std::string_view text, std::size_t at);

// `text` with each byte that is not part of valid UTF-8 (or is a NUL), and
// each byte `also` picks, written \xHH, so a message shows what the name
// holds.
std::string shown_bytes(std::string_view text, bool (*also)(unsigned char) = nullptr);

// The C0 control bytes and DEL, which a message shows rather than sends to
// the terminal.
inline bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace pinwright
