// Reads just enough of a KiCad symbol library to find where a symbol goes:
// its top-level symbols, its version and its closing parenthesis.
#include <algorithm>
#include <charconv>
#include <string>

#include "library/kicad_sym.h"
#include "library/sexpr_scan.h"

namespace pinwright {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_atom_byte(char c) { return !is_space(c) && c != '(' && c != ')' && c != '"'; }

class reader {
public:
    explicit reader(std::string_view text) : text_(text) {}

    std::size_t at() const { return at_; }
    void advance() { ++at_; }
    bool done() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }

    // White space and comment lines.
    void skip_space() {
        for (;;) {
            while (at_ < text_.size() && is_space(text_[at_])) ++at_;
            if (at_ == text_.size() || text_[at_] != '#' || !opens_comment(text_, at_)) return;
            at_ = std::min(text_.find('\n', at_), text_.size());
        }
    }

    // An atom; empty when none stands here.
    std::string_view atom() {
        const std::size_t start = at_;
        while (at_ < text_.size() && is_atom_byte(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

    // A quoted string, its escapes undone; false when it does not end on
    // its line.
    bool quoted(std::string& value) {
        ++at_;
        while (at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '"') return true;
            if (c == '\n') return false;
            if (c == '\\') {
                if (at_ >= text_.size() || text_[at_] == '\n') return false;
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

// The refusal for a library that breaks at byte `at`: the line it is on,
// or the last line for one that just ends.
failure broken_at(std::string_view library, std::size_t at) {
    const std::size_t before = std::min(at, library.size() - 1);
    const auto breaks = std::count(library.begin(), library.begin() + static_cast<long>(before), '\n');
    return failure{failure_kind::cannot_add, "not a KiCad symbol library", {},
                   static_cast<std::size_t>(breaks) + 1};
}

// A library that declares its version says it in "(version N)" right
// after its head; anything else there is some other list.
void read_version(std::string_view item, splice& at) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (error == std::errc() && end == item.data() + item.size()) at.version = value;
}

}  // namespace

std::optional<failure> find_kicad_place(std::string_view library, std::string_view device,
                                        splice& at) {
    const std::string name = kicad_symbol_name(device);
    at = {};
    reader in(library);
    in.skip_space();
    if (in.done() || in.peek() != '(') return broken_at(library, in.at());
    const std::size_t root = in.at();
    in.advance();
    in.skip_space();
    const std::size_t head = in.at();
    if (in.atom() != "kicad_symbol_lib") return broken_at(library, head);

    // The ending of the first line break, known once the text is a library:
    // a file that is not one is refused on its first bytes.
    const std::size_t first_line_end = library.find('\n');
    if (first_line_end != std::string_view::npos)
        at.crlf = first_line_end > 0 && library[first_line_end - 1] == '\r';
    else
        at.cr_only = library.find('\r') != std::string_view::npos;

    bool placed = false;
    for (;;) {
        in.skip_space();
        if (in.done()) return broken_at(library, root);
        const char c = in.peek();
        if (c == ')') break;
        if (c == '"') {
            const std::size_t quote = in.at();
            std::string ignored;
            if (!in.quoted(ignored)) return broken_at(library, quote);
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
        const std::string_view kind = in.atom();
        if (!placed && kind == "symbol") {
            in.skip_space();
            std::string symbol_name;
            if (!in.done() && in.peek() == '"') {
                const std::size_t quote = in.at();
                if (!in.quoted(symbol_name)) return broken_at(library, quote);
            } else {
                symbol_name = in.atom();
            }
            named = symbol_name == name;
        } else if (kind == "version") {
            in.skip_space();
            read_version(in.atom(), at);
        }
        if (!in.close_list()) return broken_at(library, innermost_open(library, open));
        if (named) {
            at.begin = open;
            at.end = in.at();
            at.replaces = placed = true;
        }
    }
    const std::size_t close = in.at();
    in.advance();
    in.skip_space();
    if (!in.done()) return broken_at(library, in.at());
    if (placed) return std::nullopt;

    // On a line of its own, the closing parenthesis moves down below the
    // new symbol; after other text, the symbol gets lines of its own.
    std::size_t line_start = close;
    while (line_start > 0 && (library[line_start - 1] == ' ' || library[line_start - 1] == '\t'))
        --line_start;
    if (library[line_start - 1] == (at.cr_only ? '\r' : '\n')) {
        at.begin = at.end = line_start;
    } else {
        at.begin = at.end = close;
        at.break_before = true;
    }
    at.break_after = true;
    return std::nullopt;
}

}  // namespace pinwright
