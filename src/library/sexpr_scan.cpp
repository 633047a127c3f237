#include "library/sexpr_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pinwright {

namespace {

// Both skips take eight bytes at a time, each byte of interest marked by the
// high bit of its byte in a 64-bit mask, memory order from the low end.

std::uint64_t load8(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i, word >>= 8) reversed = reversed << 8 | (word & 0xff);
        word = reversed;
    }
    return word;
}

// The high bit of each byte of `word` equal to c, exactly: adding 0x7f to
// the low seven bits of a byte never carries into the next.
std::uint64_t bytes_equal(std::uint64_t word, char c) {
    constexpr std::uint64_t low = 0x7f7f7f7f7f7f7f7fu;
    const std::uint64_t x = word ^ (0x0101010101010101u * static_cast<unsigned char>(c));
    return ~(((x & low) + low) | x) & ~low;
}

// How many bytes a mask marks. A multiply sums the eight marks into the top
// byte, which std::popcount cannot match on a baseline x86-64 build, where
// it becomes a library call.
int marked(std::uint64_t mask) {
    return static_cast<int>(((mask >> 7) * 0x0101010101010101u) >> 56);
}

// White space that does not end a line, as C's isspace() has it.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Whether the '#' at `hash` is the first non-blank byte of its line. Inside
// a list the look back ends at the list's "(" at the latest.
bool at_line_start(const char* hash) {
    const char* q = hash;
    while (is_blank(q[-1])) --q;
    return q[-1] == '\n';
}

// From a comment's '#' to its line feed, which is white space; false when
// the text ends first.
bool skip_comment(const char*& p, const char* end) {
    const void* line_feed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!line_feed) return false;
    p = static_cast<const char*>(line_feed);
    return true;
}

}  // namespace

bool opens_comment(std::string_view text, std::size_t at) {
    while (at > 0 && is_blank(text[at - 1])) --at;
    return at == 0 || text[at - 1] == '\n';
}

bool skip_quoted(const char*& p, const char* end) {
    for (;;) {
        if (end - p >= 8) {
            const std::uint64_t word = load8(p);
            const std::uint64_t stops =
                bytes_equal(word, '"') | bytes_equal(word, '\\') | bytes_equal(word, '\n');
            if (stops == 0) {
                p += 8;
                continue;
            }
            p += std::countr_zero(stops) / 8;
        } else if (p == end) {
            return false;
        } else if (*p != '"' && *p != '\\' && *p != '\n') {
            ++p;
            continue;
        }
        if (*p == '\n') return false;
        if (*p++ == '"') return true;
        if (p == end || *p == '\n') return false;
        ++p;  // the escaped byte
    }
}

// Eight bytes that cannot hold the closing parenthesis just add their
// parentheses to the depth. A '#' stops the fast path as a quote does, so
// comments cost only where a '#' stands outside a string.
bool skip_to_close(const char*& p, const char* end) {
    std::int64_t depth = 1;
    while (end - p >= 8) {
        const std::uint64_t word = load8(p);
        // '(' and ')' differ only in their low bit, so one test finds both,
        // and that bit, moved up to the mark's place, tells them apart.
        std::uint64_t parens = bytes_equal(word | 0x0101010101010101u, ')');
        // '"' and '#' differ only in their low bit too: one test finds both.
        const std::uint64_t stops = bytes_equal(word | 0x0101010101010101u, '#');
        if (stops == 0) {
            // Most words: no string or comment starts here, and the list does not end.
            const int closes = marked(parens & word << 7);
            if (depth > closes) {
                depth += marked(parens) - 2 * closes;
                p += 8;
                continue;
            }
        }
        const int plain = stops == 0 ? 8 : std::countr_zero(stops) / 8;
        if (plain < 8) parens &= (1ull << (8 * plain)) - 1;
        const int closes = marked(parens & word << 7);
        if (depth > closes) {
            depth += marked(parens) - 2 * closes;
            p += plain;
        } else {
            for (const char* stop = p + plain; p != stop; ++p) {
                if (*p == '(') {
                    ++depth;
                } else if (*p == ')' && --depth == 0) {
                    ++p;
                    return true;
                }
            }
        }
        if (plain == 8) continue;
        if (*p != '#') {
            if (!skip_quoted(++p, end)) return false;
        } else if (at_line_start(p)) {
            if (!skip_comment(p, end)) return false;
        } else {
            ++p;
        }
    }
    while (p != end) {
        const char c = *p++;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return true;
        } else if (c == '"' && !skip_quoted(p, end)) {
            return false;
        } else if (c == '#' && at_line_start(p - 1) && !skip_comment(--p, end)) {
            return false;
        }
    }
    return false;
}


std::size_t innermost_open(std::string_view text, std::size_t from) {
    std::vector<std::size_t> open;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            open.push_back(i);
        } else if (c == ')') {
            if (!open.empty()) open.pop_back();
        } else if (c == '#' && opens_comment(text, i)) {
            i = text.find('\n', i);
            if (i == std::string_view::npos) break;
        } else if (c == '"') {
            const std::size_t quote = i;
            for (++i; i < text.size() && text[i] != '"' && text[i] != '\n'; ++i)
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') ++i;
            if (i >= text.size() || text[i] == '\n') return quote;
        }
    }
    return open.empty() ? from : open.back();
}

}  // namespace pinwright
