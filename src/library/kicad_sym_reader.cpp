// Reads just enough of a KiCad symbol library to find where a symbol goes:
// its top-level symbols, its version and its closing parenthesis.
#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "library/kicad_dialect.h"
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

// A top-level symbol as the order of a library's symbols sees it.
struct listed_symbol {
    std::string name;
    std::string parent;  // the symbol it extends, empty for a root symbol
    std::size_t open;    // its "("
};

// The file version in "(version N)"; the failure for one that is not a
// number, or is newer than any KiCad known here.
std::optional<failure> read_version(std::string_view library, std::size_t at_text,
                                    std::string_view text, splice& at) {
    const std::size_t sign = text.starts_with('-') ? 1 : 0;
    if (text.size() == sign || text.find_first_not_of("0123456789", sign) != std::string_view::npos)
        return broken_at(library, at_text);
    std::int64_t value = 0;
    // Past what 64 bits hold, a version is older or newer than any KiCad.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        value = sign ? 0 : newest_kicad_version + 1;
    if (value > newest_kicad_version)
        return failure{failure_kind::cannot_add,
                       "written by a newer KiCad (version " + std::string(text) + ")", {}, 0};
    at.version = value;
    return std::nullopt;
}

// Where the symbol `name` stands in its KiCad's order of the symbols,
// counted in symbols; nothing when the library's symbols are not in that
// order, as then a save would move them all anyway.
std::optional<std::size_t> place_in_order(const std::vector<listed_symbol>& symbols,
                                          const std::string& name, symbol_order order) {
    using key = std::tuple<std::size_t, std::string_view, std::string_view>;
    std::vector<key> keys;
    keys.reserve(symbols.size());
    if (order == symbol_order::by_family) {
        for (const listed_symbol& s : symbols)
            keys.push_back(s.parent.empty() ? key{0, s.name, {}} : key{0, s.parent, s.name});
    } else {
        std::map<std::string_view, std::string_view> parents;
        for (const listed_symbol& s : symbols) parents.emplace(s.name, s.parent);
        for (const listed_symbol& s : symbols) {
            // A chain longer than the library is a loop, which KiCad refuses
            // to load; the count stops there.
            std::size_t depth = 0;
            for (std::string_view up = s.parent; !up.empty() && depth <= symbols.size(); ++depth) {
                const auto found = parents.find(up);
                up = found == parents.end() ? std::string_view() : found->second;
            }
            keys.push_back({depth, s.name, {}});
        }
    }
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (!(keys[i - 1] < keys[i])) return std::nullopt;
    const key added{0, name, {}};
    return static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), added) - keys.begin());
}

// The text before byte `at` back to its line's start, when only blanks
// stand there.
std::optional<std::size_t> line_start_before(std::string_view library, std::size_t at,
                                             char line_end) {
    std::size_t start = at;
    while (start > 0 && (library[start - 1] == ' ' || library[start - 1] == '\t')) --start;
    if (start == 0 || library[start - 1] == line_end) return start;
    return std::nullopt;
}

// A name, quoted or not; false for a quote that never ends.
bool read_name(reader& in, std::string& name) {
    in.skip_space();
    if (!in.done() && in.peek() == '"') return in.quoted(name);
    name = in.atom();
    return true;
}

// What the top-level scan of a library learns on its way.
struct library_scan {
    std::string_view library;
    const std::string& name;  // as KiCad stores it
    splice& at;
    std::vector<listed_symbol> symbols;
    bool placed = false;  // the first symbol of that name is found
};

// Reads one top-level list, from its "(" at `open` to past its ")": a
// symbol's name and parent, or the file version.
std::optional<failure> read_top_list(reader& in, std::size_t open, library_scan& scan) {
    in.advance();
    in.skip_space();
    bool named = false;
    // Lists entered below this one, to be closed with it.
    int inner = 0;
    const std::string_view kind = in.atom();
    if (kind == "symbol") {
        in.skip_space();
        const std::size_t quote = in.at();
        listed_symbol listed{{}, {}, open};
        if (!read_name(in, listed.name)) return broken_at(scan.library, quote);
        in.skip_space();
        if (!in.done() && in.peek() == '(') {
            in.advance();
            in.skip_space();
            inner = 1;
            const std::size_t parent = in.at();
            if (in.atom() == "extends" && !read_name(in, listed.parent))
                return broken_at(scan.library, parent);
        }
        named = !scan.placed && listed.name == scan.name;
        scan.symbols.push_back(std::move(listed));
    } else if (kind == "version") {
        in.skip_space();
        const std::size_t value = in.at();
        if (std::optional<failure> refused = read_version(scan.library, value, in.atom(), scan.at))
            return refused;
    }
    for (; inner >= 0; --inner)
        if (!in.close_list()) return broken_at(scan.library, innermost_open(scan.library, open));
    if (named) {
        scan.at.begin = open;
        scan.at.end = in.at();
        scan.at.replaces = scan.placed = true;
    }
    return std::nullopt;
}

// Reads the library's top-level items up to its closing parenthesis, where
// it leaves `in`; the library's "(" is at `root`.
std::optional<failure> read_top_level(reader& in, std::size_t root, library_scan& scan) {
    for (;;) {
        in.skip_space();
        if (in.done()) return broken_at(scan.library, root);
        const char c = in.peek();
        if (c == ')') return std::nullopt;
        if (c == '"') {
            const std::size_t quote = in.at();
            std::string ignored;
            if (!in.quoted(ignored)) return broken_at(scan.library, quote);
        } else if (c == '(') {
            if (std::optional<failure> refused = read_top_list(in, in.at(), scan)) return refused;
        } else {
            in.atom();
        }
    }
}

// The indent of the library's symbols, and the place of a symbol that
// replaces none: before the closing parenthesis at `close`, or where its
// KiCad's order of the symbols puts it.
void choose_place(library_scan& scan, std::size_t close) {
    splice& at = scan.at;
    const std::string_view library = scan.library;
    const char line_end = at.cr_only ? '\r' : '\n';
    for (const listed_symbol& s : scan.symbols) {
        if (const std::optional<std::size_t> start = line_start_before(library, s.open, line_end)) {
            at.indent = library.substr(*start, s.open - *start);
            break;
        }
    }
    if (scan.placed) return;

    // On a line of its own, the symbol that comes next, or the closing
    // parenthesis, moves down below the new symbol; after other text, the
    // symbol gets lines of its own.
    std::size_t before = close;
    const kicad_dialect& dialect = dialect_of(at.version);
    if (dialect.insert_in_order) {
        const std::optional<std::size_t> rank =
            place_in_order(scan.symbols, scan.name, dialect.symbols);
        if (rank && *rank < scan.symbols.size()) before = scan.symbols[*rank].open;
    }
    if (const std::optional<std::size_t> start = line_start_before(library, before, line_end)) {
        at.begin = at.end = *start;
    } else {
        at.begin = at.end = before;
        at.break_before = true;
    }
    at.break_after = true;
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

    library_scan scan{library, name, at, {}, false};
    if (std::optional<failure> refused = read_top_level(in, root, scan)) return refused;
    const std::size_t close = in.at();
    in.advance();
    in.skip_space();
    if (!in.done()) return broken_at(library, in.at());
    choose_place(scan, close);
    return std::nullopt;
}

}  // namespace pinwright
