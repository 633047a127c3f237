#include "library/kicad_sym.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pinwright {

namespace {

// A quoted string as KiCad writes one: only '"' and '\' are escaped.
void put_quoted(text_sink& out, std::string_view text) {
    out << '"';
    for (std::size_t start = 0;;) {
        const std::size_t stop = text.find_first_of("\"\\", start);
        if (stop == std::string_view::npos) {
            out << text.substr(start);
            break;
        }
        out << text.substr(start, stop - start) << '\\' << text[stop];
        start = stop + 1;
    }
    out << '"';
}

// Mils in millimetres, exactly: one mil is 0.0254 mm, so the value has at
// most four decimals, written without trailing zeros as KiCad does.
void put_mm(text_sink& out, std::int32_t mils) {
    const std::int64_t tenths_of_microns = static_cast<std::int64_t>(mils) * 254;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(std::llabs(tenths_of_microns));
    if (tenths_of_microns < 0) out << '-';
    const std::uint64_t whole = magnitude / 10000;
    std::uint32_t fraction = static_cast<std::uint32_t>(magnitude % 10000);
    // The whole part fits 32 bits: |mils| * 254 / 10000 < 2^31.
    out << static_cast<std::int32_t>(whole);
    if (fraction == 0) return;
    char digits[5] = {'.'};
    int length = 4;
    for (int i = 4; i >= 1; --i, fraction /= 10) digits[i] = static_cast<char>('0' + fraction % 10);
    while (digits[length] == '0') --length;
    out << std::string_view(digits, static_cast<std::size_t>(length) + 1);
}

// Orientation letters as KiCad's angles in degrees.
std::string_view angle_of(char orientation) {
    switch (orientation) {
        case 'U':
            return "90";
        case 'L':
            return "180";
        case 'D':
            return "270";
        default:
            return "0";
    }
}

std::string_view type_word(char letter) {
    switch (letter) {
        case 'I':
            return "input";
        case 'O':
            return "output";
        case 'B':
            return "bidirectional";
        case 'T':
            return "tri_state";
        case 'U':
            return "unspecified";
        case 'W':
            return "power_in";
        case 'w':
            return "power_out";
        case 'C':
            return "open_collector";
        case 'E':
            return "open_emitter";
        case 'N':
            return "no_connect";
        default:
            return "passive";
    }
}

void put_line(text_sink& out, std::string_view text) {
    out << text;
    out.end_line();
}

void put_property(text_sink& out, std::string_view key, std::string_view value, int id, point at,
                  std::string_view angle, std::string_view effects) {
    out << "    (property \"" << key << "\" ";
    put_quoted(out, value);
    out << " (id " << static_cast<std::int32_t>(id) << ") (at ";
    put_mm(out, at.x);
    out << ' ';
    put_mm(out, at.y);
    out << ' ' << angle << ')';
    out.end_line();
    put_line(out, effects);
    put_line(out, "    )");
}

void put_pin(text_sink& out, const symbol& sym, const symbol_pin& pin) {
    out << "      (pin " << type_word(pin.type) << " line (at ";
    put_mm(out, pin.at.x);
    out << ' ';
    put_mm(out, pin.at.y);
    out << ' ' << angle_of(pin.at.orientation) << ") (length ";
    put_mm(out, sym.d);
    out << ')';
    out.end_line();
    out << "        (name ";
    put_quoted(out, kicad_pin_name(pin.name));
    out << " (effects (font (size 1.27 1.27))))";
    out.end_line();
    out << "        (number \"" << pin.number << "\" (effects (font (size 1.27 1.27))))";
    out.end_line();
    put_line(out, "      )");
}

// KiCad orders pins by their number as text (1, 10, 11, 2, ...): the
// numbers 1..n in that order are a walk of the decimal digit tree, so no
// list of them is kept.
std::int64_t next_in_text_order(std::int64_t number, std::int64_t count) {
    if (number * 10 <= count) return number * 10;
    while (number % 10 == 9 || number + 1 > count) number /= 10;
    return number + 1;
}

}  // namespace

std::string kicad_symbol_name(std::string_view name) {
    std::string escaped;
    escaped.reserve(name.size());
    for (char c : name) {
        if (c == '\\')
            escaped += "{backslash}";
        else if (c == '/')
            escaped += "{slash}";
        else if (c == ':')
            escaped += "{colon}";
        else
            escaped += c;
    }
    return escaped;
}

std::string kicad_pin_name(std::string_view name) {
    // Empty and a lone "~" both mean "no name" to either format.
    if (name.empty() || name == "~") return "~";
    std::string converted;
    converted.reserve(name.size() + 4);
    bool overbar = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const char next = i + 1 < name.size() ? name[i + 1] : '\0';
        if (c == '~') {
            // "~{" (also as the end of "~~{") looks already converted, and
            // KiCad then keeps the whole name as it is.
            if (next == '{' || (next == '~' && i + 2 < name.size() && name[i + 2] == '{'))
                return std::string(name);
            if (next == '~') {
                converted += '~';
                ++i;
            } else {
                converted += overbar ? "}" : "~{";
                overbar = !overbar;
            }
            continue;
        }
        if (overbar && (c == '}' || c == ')')) {
            converted += '}';
            overbar = false;
        }
        converted += c;
    }
    if (overbar) converted += '}';
    return converted;
}

void write_kicad_symbol(text_sink& out, const symbol& sym, const splice& at) {
    const std::string name = kicad_symbol_name(sym.name);
    if (at.break_before) out.end_line();
    // A replaced symbol keeps the indent that stood before the old one.
    if (!at.replaces) out << "  ";
    out << "(symbol ";
    put_quoted(out, name);
    out << " (pin_names (offset 1.016)) (in_bom yes) (on_board yes)";
    out.end_line();

    const field_positions& f = sym.fields;
    const std::string_view field_font = "      (effects (font (size 1.524 1.524)))";
    const std::string_view hidden = "      (effects (font (size 1.27 1.27)) hide)";
    put_property(out, "Reference", "U", 0, f.reference, "0", field_font);
    put_property(out, "Value", name, 1, f.name, f.name_orientation == 'V' ? "90" : "0", field_font);
    put_property(out, "Footprint", "", 2, {}, "0", hidden);
    put_property(out, "Datasheet", "", 3, {}, "0", hidden);

    out << "    (symbol ";
    put_quoted(out, name + "_0_1");
    out.end_line();
    out << "      (rectangle (start ";
    put_mm(out, -(sym.body_width / 2));
    out << ' ';
    put_mm(out, -(sym.body_height / 2));
    out << ") (end ";
    put_mm(out, sym.body_width / 2);
    out << ' ';
    put_mm(out, sym.body_height / 2);
    out << ')';
    out.end_line();
    put_line(out, "        (stroke (width 0) (type default) (color 0 0 0 0))");
    put_line(out, "        (fill (type none))");
    put_line(out, "      )");
    put_line(out, "    )");

    out << "    (symbol ";
    put_quoted(out, name + "_1_1");
    out.end_line();
    const std::int64_t count = static_cast<std::int64_t>(sym.pins.size());
    for (std::int64_t number = 1, written = 0; written < count;
         number = next_in_text_order(number, count), ++written)
        put_pin(out, sym, sym.pins[static_cast<std::size_t>(number - 1)]);
    put_line(out, "    )");
    out << "  )";
    if (at.break_after) out.end_line();
}

void write_kicad_library(text_sink& out, const symbol& sym) {
    put_line(out, "(kicad_symbol_lib (version 20211014) (generator pinwright)");
    splice fresh;
    fresh.break_after = true;
    write_kicad_symbol(out, sym, fresh);
    put_line(out, ")");
}

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_atom_byte(char c) { return !is_space(c) && c != '(' && c != ')' && c != '"'; }

// Most of a library is the inside of its symbols, so its whole size goes
// through the two loops below. They take eight bytes at a time, each byte
// of interest marked by the high bit of its byte in a 64-bit mask, memory
// order from the low end.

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

// From just inside a quoted string to just past its closing quote; false
// when the text ends first.
bool skip_quoted(const char*& p, const char* end) {
    for (;;) {
        if (end - p >= 8) {
            const std::uint64_t word = load8(p);
            const std::uint64_t stops = bytes_equal(word, '"') | bytes_equal(word, '\\');
            if (stops == 0) {
                p += 8;
                continue;
            }
            p += std::countr_zero(stops) / 8;
        } else if (p == end) {
            return false;
        } else if (*p != '"' && *p != '\\') {
            ++p;
            continue;
        }
        if (*p++ == '"') return true;
        if (p == end) return false;
        ++p;  // the escaped byte
    }
}

// From just inside a list to just past its closing parenthesis; false when
// the text ends first. Eight bytes that cannot hold the closing one just
// add their parentheses to the depth.
bool skip_to_close(const char*& p, const char* end) {
    std::int64_t depth = 1;
    while (end - p >= 8) {
        const std::uint64_t word = load8(p);
        // '(' and ')' differ only in their low bit, so one test finds both,
        // and that bit, moved up to the mark's place, tells them apart.
        std::uint64_t parens = bytes_equal(word | 0x0101010101010101u, ')');
        const std::uint64_t quotes = bytes_equal(word, '"');
        if (quotes == 0) {
            // Most words: no string starts here, and the list does not end.
            const int closes = marked(parens & word << 7);
            if (depth > closes) {
                depth += marked(parens) - 2 * closes;
                p += 8;
                continue;
            }
        }
        const int plain = quotes == 0 ? 8 : std::countr_zero(quotes) / 8;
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
        if (plain < 8 && !skip_quoted(++p, end)) return false;
    }
    while (p != end) {
        const char c = *p++;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return true;
        } else if (c == '"' && !skip_quoted(p, end)) {
            return false;
        }
    }
    return false;
}

// A walk over the s-expressions of a library, just deep enough to find its
// top-level symbols and its closing parenthesis.
class reader {
public:
    explicit reader(std::string_view text) : text_(text) {}

    std::size_t at() const { return at_; }
    void advance() { ++at_; }
    bool done() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }

    void skip_space() {
        while (at_ < text_.size() && is_space(text_[at_])) ++at_;
    }

    // An atom; empty when none stands here.
    std::string_view atom() {
        const std::size_t start = at_;
        while (at_ < text_.size() && is_atom_byte(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

    // A quoted string, its escapes undone; false when it never ends.
    bool quoted(std::string& value) {
        ++at_;
        while (at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '"') return true;
            if (c == '\\') {
                if (at_ >= text_.size()) return false;
                c = unescape(text_[at_++]);
            }
            value += c;
        }
        return false;
    }

    // From just inside a list to just past its closing parenthesis; false
    // when the text ends first.
    bool close_list() {
        const char* p = text_.data() + at_;
        const bool closed = skip_to_close(p, text_.data() + text_.size());
        at_ = static_cast<std::size_t>(p - text_.data());
        return closed;
    }

private:
    static char unescape(char c) {
        switch (c) {
            case 'n':
                return '\n';
            case 'r':
                return '\r';
            case 't':
                return '\t';
            default:
                return c;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string> find_kicad_place(std::string_view library, const symbol& sym,
                                            splice& at) {
    const std::string_view not_a_library = "not a KiCad symbol library";
    const std::string name = kicad_symbol_name(sym.name);
    at = {};
    const std::size_t first_line_end = library.find('\n');
    at.crlf = first_line_end != std::string_view::npos && first_line_end > 0 &&
              library[first_line_end - 1] == '\r';

    reader in(library);
    in.skip_space();
    if (in.done() || in.peek() != '(') return std::string(not_a_library);
    in.advance();
    in.skip_space();
    if (in.atom() != "kicad_symbol_lib") return std::string(not_a_library);

    bool placed = false;
    for (;;) {
        in.skip_space();
        if (in.done()) return std::string(not_a_library);
        const char c = in.peek();
        if (c == ')') break;
        if (c == '"') {
            std::string ignored;
            if (!in.quoted(ignored)) return std::string(not_a_library);
            continue;
        }
        if (c != '(') {
            in.atom();
            continue;
        }
        const std::size_t open = in.at();
        in.advance();
        in.skip_space();
        bool named = false;
        if (!placed && in.atom() == "symbol") {
            in.skip_space();
            std::string symbol_name;
            if (!in.done() && in.peek() == '"') {
                if (!in.quoted(symbol_name)) return std::string(not_a_library);
            } else {
                symbol_name = in.atom();
            }
            named = symbol_name == name;
        }
        if (!in.close_list()) return std::string(not_a_library);
        if (named) {
            at.begin = open;
            at.end = in.at();
            at.replaces = placed = true;
        }
    }
    const std::size_t close = in.at();
    in.advance();
    in.skip_space();
    if (!in.done()) return std::string(not_a_library);
    if (placed) return std::nullopt;

    // On a line of its own, the closing parenthesis moves down below the
    // new symbol; after other text, the symbol gets lines of its own.
    std::size_t line_start = close;
    while (line_start > 0 && (library[line_start - 1] == ' ' || library[line_start - 1] == '\t'))
        --line_start;
    if (library[line_start - 1] == '\n') {
        at.begin = at.end = line_start;
    } else {
        at.begin = at.end = close;
        at.break_before = true;
    }
    at.break_after = true;
    return std::nullopt;
}

}  // namespace pinwright
