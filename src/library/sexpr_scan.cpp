#include "library/sexpr_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pinwright {

namespace {

// Words of eight bytes, each byte of interest marked by the high bit of its
// byte in a 64-bit mask, memory order from the low end.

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

// The high bit of each marked byte of a word gathered into its low byte,
// byte k to bit k: each mark lands on its own bit of the product's top byte.
std::uint64_t gathered(std::uint64_t mask) { return ((mask >> 7) * 0x0102040810204080u) >> 56; }

// How many bits are set. std::popcount becomes a library call on a baseline
// x86-64 build, which has no popcnt instruction.
int count(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// Each bit from an opening quote up to, not with, its closing one, when no
// escape stands in a string: a running parity of the quotes. `inside` is
// all ones when the block starts within a string.
std::uint64_t string_bits(std::uint64_t quotes, std::uint64_t inside) {
    for (int shift = 1; shift < 64; shift *= 2) quotes ^= quotes << shift;
    return quotes ^ inside;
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

namespace {

enum class scanned { reached, closed, broken };

// Byte by byte from outside any string to `stop` or further, as a string or
// comment that crosses it is read whole.
scanned scan_bytes(const char*& p, const char* stop, const char* end, std::int64_t& depth) {
    while (p < stop) {
        const char c = *p++;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return scanned::closed;
        } else if (c == '"' && !skip_quoted(p, end)) {
            return scanned::broken;
        } else if (c == '#' && at_line_start(p - 1) && !skip_comment(--p, end)) {
            return scanned::broken;
        }
    }
    return scanned::reached;
}

// Adds to `m` where the bytes the scan stops at stand, as `mark` gives the
// bits of one byte's places.
template <typename Mark>
void add_marks(scan_marks& m, Mark mark) {
    m.quote |= mark('"');
    m.escape |= mark('\\');
    m.line_feed |= mark('\n');
    m.hash |= mark('#');
    m.open |= mark('(');
    m.close |= mark(')');
}

}  // namespace

scan_marks marks_of_portable(const char* p) {
    scan_marks m{};
    for (int k = 0; k < 8; ++k) {
        const std::uint64_t word = load8(p + 8 * k);
        const auto mark = [&](char c) { return gathered(bytes_equal(word, c)) << (8 * k); };
        add_marks(m, mark);
    }
    return m;
}

namespace {

#if defined(__SSE2__)
// Sixteen bytes a compare, SSE2 being part of every x86-64.
inline scan_marks vector_marks(const char* p) {
    scan_marks m{};
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto mark = [&](char c) {
            const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)));
            return static_cast<std::uint64_t>(static_cast<unsigned>(bits)) << (16 * k);
        };
        add_marks(m, mark);
    }
    return m;
}
#else
inline scan_marks vector_marks(const char* p) { return marks_of_portable(p); }
#endif

}  // namespace

scan_marks marks_of(const char* p) { return vector_marks(p); }

// 64 bytes at a time. A block whose strings hold no escape and no line end,
// and with no '#' outside them, has its strings found from its quotes alone
// and its parentheses counted outside them; any other block, rare in a
// library, is read byte by byte.
bool skip_to_close(const char*& p, const char* end) {
    std::int64_t depth = 1;
    std::uint64_t inside = 0;  // all ones while a string runs on from the block before
    while (end - p >= 64) {
        const scan_marks m = vector_marks(p);
        const std::uint64_t strings = string_bits(m.quote, inside);
        if (((m.escape | m.line_feed) & strings) != 0 || (m.hash & ~strings) != 0) {
            const char* const stop = p + 64;
            if (inside != 0 && !skip_quoted(p, end)) return false;
            inside = 0;
            const scanned s = scan_bytes(p, stop, end, depth);
            if (s != scanned::reached) return s == scanned::closed;
            continue;
        }
        const std::uint64_t opens = m.open & ~strings, closes = m.close & ~strings;
        // Fewer closes than the depth: the list goes on past the block.
        if (depth > count(closes)) {
            depth += count(opens) - count(closes);
        } else {
            for (std::uint64_t parens = opens | closes; parens != 0; parens &= parens - 1) {
                const int at = std::countr_zero(parens);
                if ((opens >> at & 1) != 0) {
                    ++depth;
                } else if (--depth == 0) {
                    p += at + 1;
                    return true;
                }
            }
        }
        inside = 0 - (strings >> 63);
        p += 64;
    }
    if (inside != 0 && !skip_quoted(p, end)) return false;
    return scan_bytes(p, end, end, depth) == scanned::closed;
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
