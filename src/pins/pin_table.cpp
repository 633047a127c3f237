#include "pins/pin_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/memory.h"
#include "base/text.h"
#include "pins/table_fields.h"
#include "symbol/pin_types.h"

namespace pinwright {

namespace {

// The pieces of a message, one after the other.
std::string message(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

failure at_line(std::string_view file, std::size_t line, std::string what) {
    return {failure_kind::rejected, std::move(what), std::string(file), line};
}

// The lines of a table, each ending at LF, CR LF or a lone CR, whichever
// way the spreadsheet that wrote it ends them. Each of LF and CR is looked
// for by memchr, and again only once a line passes it, so a table without a
// CR is searched for one once.
struct table_lines {
    std::string_view text;
    std::size_t at = 0;
    std::size_t line_feed = 0;  // the next LF at or after `at`, or the text's end
    std::size_t carriage_return = 0;

    std::size_t next_of(char c) const {
        const void* found = std::memchr(text.data() + at, c, text.size() - at);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                     : text.size();
    }

    bool next(std::string_view& line) {
        if (at >= text.size()) return false;
        if (line_feed <= at) line_feed = next_of('\n');
        if (carriage_return <= at) carriage_return = next_of('\r');
        const std::size_t end = std::min(line_feed, carriage_return);
        line = std::string_view(text.data() + at, end - at);
        // The LF is the next byte's when a CR LF ends the line.
        const bool crlf = end == carriage_return && line_feed == end + 1;
        at = end + (crlf ? 2 : 1);
        return true;
    }
};

// The lines of `text` that begin with a byte above ' ' other than '#', as
// lines of pins do but for ones indented: one pass the compiler vectorizes,
// where a search for each line's end cost more than the rest of the table's
// reading. A block's count fits a byte, which keeps the count to a byte a
// lane, and is a whole number of vectors.
std::size_t count_pin_lines(std::string_view text) {
    // Compares joined without a branch, which the vectorizer needs.
    const auto begins_pins = [](unsigned char c) { return (c > ' ') & (c != '#'); };
    const auto ends_line = [](unsigned char c) { return (c == '\n') | (c == '\r'); };
    constexpr std::size_t block = 240;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t lines = !text.empty() && begins_pins(byte(0));
    for (std::size_t i = 1; i < text.size();) {
        const std::size_t block_end = std::min(text.size(), i + block);
        unsigned char in_block = 0;
        for (; i < block_end; ++i) in_block += ends_line(byte(i - 1)) & begins_pins(byte(i));
        lines += in_block;
    }
    return lines;
}

// Blank lines and comment lines hold no pin.
bool skipped(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos || line[first] == '#';
}

// A table larger than this is no pin list, and reading on would only
// fill the memory.
constexpr std::size_t largest_table = std::size_t{256} << 20;

bool holds_white(std::string_view text) {
    return std::any_of(text.begin(), text.end(), is_c_space);
}

// ---- Columns

using column = table_column;
constexpr const auto& column_words = table_column_words;

// The columns of a table's lines, field by field.
struct columns {
    std::array<column, column_words.size()> order{column::number, column::name, column::type};
    std::size_t count = 3;
    std::size_t required = 2;  // the fields up to number and name
    bool alternates = false;   // whether one of them is the alternates column
    bool usual = true;         // number, name and type, as without a header
};

// ---- Fields

// The bytes of `line`, a view of `table`, to split in place.
std::span<char> writable(std::string& table, std::string_view line) {
    return {table.data() + (line.data() - table.data()), line.size()};
}

bool is_number_word(std::string_view field) {
    return equals_ignore_case(field, "number") || equals_ignore_case(field, "pin");
}

// The columns a header names when each of its fields is a column word, once
// each, number and name among them. A header of just number and name, in
// either order, keeps the type column after them, as tables without a
// header have it.
std::optional<columns> named_columns(const fields& header) {
    // A spreadsheet's export keeps the empty columns after the last it names.
    std::size_t count = header.count;
    while (count > 0 && header.field[count - 1].empty()) --count;
    if (!header.error.empty() || count > column_words.size()) return std::nullopt;
    columns named;
    named.count = count;
    named.required = 0;
    unsigned seen = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view word = header.field[i];
        std::size_t c = 0;
        while (c < column_words.size() && !equals_ignore_case(word, column_words[c])) ++c;
        if (is_number_word(word)) c = 0;
        if (c == column_words.size() || (seen & (1u << c)) != 0) return std::nullopt;
        seen |= 1u << c;
        named.order[i] = static_cast<column>(c);
        if (named.order[i] == column::number || named.order[i] == column::name)
            named.required = i + 1;
    }
    const unsigned both =
        1u << static_cast<unsigned>(column::number) | 1u << static_cast<unsigned>(column::name);
    if ((seen & both) != both) return std::nullopt;
    named.alternates = (seen & 1u << static_cast<unsigned>(column::alternates)) != 0;
    if (named.count == 2) {
        named.order[2] = column::type;
        named.count = 3;
    }
    named.usual = named.count == 3 && named.order[0] == column::number &&
                  named.order[1] == column::name && named.order[2] == column::type;
    return named;
}

// Whether a table's first line `f` is a header, which then names the
// columns of `table` when it can: one whose fields are all column words,
// or whose first field is "number" or "pin".
bool is_header(const fields& f, columns& table) {
    const std::optional<columns> named = named_columns(f);
    if (named) table = *named;
    return named || (f.count > 0 && is_number_word(f.field[0]));
}

// "expected number,name[,type]": the columns, those a line may leave out in
// brackets.
std::string expected(const columns& table) {
    std::string text = "expected ";
    for (std::size_t i = 0; i < table.count; ++i) {
        if (i > 0) text += i == table.required ? "[," : ",";
        text += column_words[static_cast<std::size_t>(table.order[i])];
    }
    if (table.count > table.required) text += ']';
    return text;
}

// ---- Values

// The type letter a table's field names, 0 for none given, or nothing for
// a field that names no type.
std::optional<char> pin_type(std::string_view field) {
    if (field.empty()) return '\0';
    return type_letter(field);
}

// The edge a field names, 0 for none given, nothing for a field that names
// no edge.
std::optional<char> pin_side(std::string_view field) {
    if (field.empty()) return '\0';
    for (const auto& [word, side] : side_words)
        if (equals_ignore_case(field, word) || equals_ignore_case(field, {&side, 1})) return side;
    return std::nullopt;
}

std::optional<bool> pin_hidden(std::string_view field) {
    for (std::string_view yes : {"yes", "y", "1", "true"})
        if (equals_ignore_case(field, yes)) return true;
    for (std::string_view no : {"", "no", "n", "0", "false"})
        if (equals_ignore_case(field, no)) return false;
    return std::nullopt;
}

// ---- The table

// A pin number's bytes, 1 to 16 of them, as words_of() gives them: its
// check and its hash read these. Forced inline, as number_set::add() is:
// read_lines() inlines so much that the compiler would call them, which
// costs more than their work.
struct number_words {
    std::uint64_t first = 0, last = 0;

    [[gnu::always_inline]] explicit number_words(std::string_view text) {
        const text_words words = words_of(text);
        first = words.first;
        last = words.last;
    }

    // Whether no byte is a control byte, a space or '"'. Each test finds
    // whether any byte is below a bound, which is exact, though which
    // bytes it marks is not. The words of a number under 8 bytes are one.
    [[gnu::always_inline]] bool pin_number() const {
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        const auto any_below = [](std::uint64_t word, std::uint64_t bound) {
            return (word - bound * ones) & ~word & highs;
        };
        const auto fault = [&](std::uint64_t word) {
            return any_below(word, 0x21) | any_below(word ^ 0x7F * ones, 1) |
                   any_below(word ^ '"' * ones, 1);
        };
        if (first == last) return fault(first) == 0;
        return (fault(first) | fault(last)) == 0;
    }

    // Mixed as splitmix64 mixes, with the length `n`: hashed a byte at a
    // time, each multiply waited on the one before. Texts that hash alike
    // are told apart by their bytes.
    [[gnu::always_inline]] std::uint64_t hash(std::size_t n) const {
        std::uint64_t h = (first ^ std::uint64_t{n} << 56) * 0xBF58476D1CE4E5B9u ^ last;
        h = (h ^ h >> 31) * 0x94D049BB133111EBu;
        return h ^ h >> 32;
    }
};

// The numbers that are not counted by value, each found by a hash of its
// text: open addressing, at most half full. A slot holds 1 + a pin in its
// low bits and bits of the number's hash above them, which spare a visit
// to the pin's number but for a number that is most likely the same: half
// the memory of a slot that keeps the whole hash beside the pin, and the
// kernel's clearing of a table's fresh pages costs more of its reading
// than the set's lookups do. Each number is taken in a few lines after its
// own, its slot fetched meanwhile: a set taking each at once would wait on
// that memory at nearly every line.
class number_set {
public:
    struct repeat {
        std::uint32_t pin;    // the pin that gives a number again
        std::uint32_t first;  // the pin that gave it first
    };

    // For a table of at most `pins` pins, `lines` of which were counted.
    // Its memory is taken at the first number, for the lines left, as a
    // table whose first number goes by its text mostly numbers every pin so.
    number_set(std::size_t pins, std::size_t lines)
        : pin_bits_(static_cast<std::uint32_t>(std::bit_ceil(pins + 1) - 1)), lines_(lines) {}

    // Takes in `pin`, the hash of whose number is `h`, after the pins
    // given before it, in the order given. The first of them to give a
    // number again, found as this one is given or by flush(); none is taken
    // in after it.
    [[gnu::always_inline]] std::optional<repeat> add(std::uint32_t pin, std::uint64_t h,
                                                     const large_vector<pin_request>& pins) {
        if (room_ == 0) grow(pins, pin);
        --room_;
        std::uint64_t& next = pending_[added_++ % ahead];
        const std::uint64_t oldest = next;
        // Where it goes above, its slot below.
        next = (h & ~std::uint64_t{pin_bits_}) | (pin + 1);
        // Only a hint, which no standard call gives.
        __builtin_prefetch(&slots_[(h >> 32) & mask_], 1);
        if (added_ > ahead)
            if (const std::optional<std::uint32_t> first = insert(oldest, pins)) {
                added_ = 0;
                return repeat{pin_of(static_cast<std::uint32_t>(oldest)), *first};
            }
        return std::nullopt;
    }

    // Takes in the pins given and not yet taken in.
    std::optional<repeat> flush(const large_vector<pin_request>& pins) {
        for (std::size_t i = added_ > ahead ? added_ - ahead : 0; i < added_; ++i) {
            const std::uint64_t next = pending_[i % ahead];
            if (const std::optional<std::uint32_t> first = insert(next, pins)) {
                added_ = 0;
                return repeat{pin_of(static_cast<std::uint32_t>(next)), *first};
            }
        }
        added_ = 0;
        return std::nullopt;
    }

private:
    static constexpr std::size_t ahead = 16;

    std::uint32_t pin_of(std::uint32_t slot) const { return (slot & pin_bits_) - 1; }

    // The pin that already has the number of the pin `given` names, or
    // nothing after taking it in.
    [[gnu::always_inline]] std::optional<std::uint32_t> insert(
        std::uint64_t given, const large_vector<pin_request>& pins) {
        const auto taken = static_cast<std::uint32_t>(given);
        for (std::size_t at = given >> 32;; ++at) {
            std::uint32_t& slot = slots_[at & mask_];
            if (slot == 0) {
                slot = taken;
                return std::nullopt;
            }
            if (((slot ^ taken) & ~pin_bits_) == 0 &&
                pins[pin_of(slot)].number == pins[pin_of(taken)].number)
                return pin_of(slot);
        }
    }

    // Slots for the lines left from `pin` on at first, then twice as many,
    // for a table with more lines of pins than it counted: ones that begin
    // with white space.
    void grow(const large_vector<pin_request>& pins, std::uint32_t pin) {
        const std::size_t old_size = slots_ ? mask_ + 1 : 0;
        const std::size_t left = lines_ > pin ? lines_ - pin : 0;
        const std::size_t size =
            std::max(2 * old_size, std::bit_ceil(std::max<std::size_t>(16, 2 * left)));
        const block old = std::move(slots_);
        // From calloc, which need not clear pages fresh from the system.
        slots_.reset(static_cast<std::uint32_t*>(std::calloc(size, sizeof(std::uint32_t))));
        if (!slots_) throw std::bad_alloc();
        fault_in_large(slots_.get(), size * sizeof(std::uint32_t));
        mask_ = size - 1;
        room_ = size / 2 - old_size / 2;
        for (std::size_t i = 0; i < old_size; ++i) {
            const std::uint32_t slot = old[i];
            if (slot == 0) continue;
            const std::string_view number = pins[pin_of(slot)].number;
            std::size_t at = number_words(number).hash(number.size()) >> 32;
            while (slots_[at & mask_] != 0) ++at;
            slots_[at & mask_] = slot;
        }
    }

    struct free_block {
        void operator()(std::uint32_t* slots) const { std::free(slots); }
    };
    using block = std::unique_ptr<std::uint32_t[], free_block>;
    block slots_;             // 0 for none
    std::size_t mask_ = 0;    // the slots' count - 1
    std::uint32_t pin_bits_;  // the bits of a slot that hold 1 + its pin
    std::size_t lines_;
    std::size_t room_ = 0;  // the numbers it takes before it grows
    // The last ones given, from added_ % ahead on, as they will be found.
    std::array<std::uint64_t, ahead> pending_{};
    std::size_t added_ = 0;
};

// Everything known of the table while its lines are read. Pins are kept in
// line order; their number order comes at the end, from the decimal ones'
// values.
struct table_reader {
    std::string_view file;
    bool by_function = false;
    pin_list& list;
    std::size_t line_count = 0;
    columns table;
    // A number's value beyond the line count can never be a pin of a table
    // numbered 1..N, but must still be caught when given twice; such numbers
    // and the text ones are compared by their text.
    std::vector<std::uint32_t> by_value;  // 1 + the pin of each decimal up to `counted`
    std::size_t counted = 0;              // line_count once by_value is taken, else 0
    number_set by_text;                   // the other numbers
    std::vector<std::uint32_t> others;    // the pins of the larger decimals, in line order
    bool all_decimal = true;
    std::unordered_map<std::string_view, std::uint16_t> unit_of;
    std::size_t longest = 4;
    std::size_t line = 0;  // the line being read
    // The line's own pin name and shape, which its alternates are held
    // against whatever the order of the columns.
    std::string_view own_name;
    pin_shape own_shape = pin_shape::line;

    failure refuse(std::string what) const { return at_line(file, line, std::move(what)); }

    // Inline, each in the one below it and take_line in read_lines: run for
    // each line or field, a call and the refusal it returns cost more than
    // most fields' checks.
    [[gnu::always_inline]] std::optional<failure> take_number(std::string_view text,
                                                              std::uint32_t pin);
    [[gnu::always_inline]] std::optional<failure> take(column c, std::string_view text,
                                                       pin_request& pin, std::uint32_t index);
    [[gnu::always_inline]] std::optional<failure> take_line(const fields& f);
    std::optional<failure> take_unit(std::string_view text, pin_request& pin);
    std::optional<failure> take_alternate(std::string_view text);
    std::optional<failure> take_alternates(std::string_view text);
    [[gnu::always_inline]] std::optional<failure> take_by_text(std::string_view text,
                                                               std::uint64_t value,
                                                               std::uint32_t pin);
    void start_counting();
    failure given_twice(std::uint32_t pin, std::uint32_t first) const;
    std::optional<failure> first_refusal(std::optional<failure> refused);
    std::optional<failure> read_lines(std::string_view text);
    std::optional<failure> finish();
};

inline std::optional<failure> table_reader::take_number(std::string_view text, std::uint32_t pin) {
    const std::uint64_t value = text.size() > 16 ? 0 : decimal_value(text);
    // One compare for a number counted by value, as nearly every decimal is
    // (0 wraps round).
    if (value - 1 >= counted) {
        if (value == 0 || value > line_count) return take_by_text(text, value, pin);
        start_counting();
    }
    std::uint32_t& first = by_value[static_cast<std::size_t>(value)];
    if (first != 0) return given_twice(pin, first - 1);
    first = pin + 1;
    return std::nullopt;
}

// A number that goes by its text, of the decimal `value`, 0 for none.
inline std::optional<failure> table_reader::take_by_text(std::string_view text, std::uint64_t value,
                                                         std::uint32_t pin) {
    // A decimal of up to 16 digits is a pin number; only other text needs
    // the check.
    if (text.empty() || text.size() > 16) return refuse("not a pin number: " + quoted(text));
    const number_words words(text);
    if (value == 0 && !words.pin_number()) return refuse("not a pin number: " + quoted(text));
    if (value == 0) all_decimal = false;
    const std::uint64_t h = words.hash(text.size());
    if (const std::optional<number_set::repeat> repeat = by_text.add(pin, h, list.pins))
        return given_twice(repeat->pin, repeat->first);
    // Only a table numbered all in decimal is put in number order.
    if (value != 0 && all_decimal) {
        if (pin == 0) reserve_large(others, line_count);
        others.push_back(pin);
    }
    return std::nullopt;
}

// Takes by_value at the first number counted by value: a table of text
// numbers mostly has none.
void table_reader::start_counting() {
    reserve_large(by_value, line_count + 1);
    by_value.assign(line_count + 1, 0);
    counted = line_count;
}

failure table_reader::given_twice(std::uint32_t pin, std::uint32_t first) const {
    return at_line(file, list.lines[pin],
                   message({"pin number ", list.pins[pin].number, " given twice (first on line ",
                            std::to_string(list.lines[first]), ")"}));
}

// The refusal of a table whose lines were read up to `refused`, or to the
// end when nothing refused them: a number not yet taken in by_text that
// was given twice on the way comes first.
std::optional<failure> table_reader::first_refusal(std::optional<failure> refused) {
    if (const std::optional<number_set::repeat> repeat = by_text.flush(list.pins))
        return given_twice(repeat->pin, repeat->first);
    return refused;
}

std::optional<failure> table_reader::take_unit(std::string_view text, pin_request& pin) {
    if (text.empty()) return refuse("no unit");
    if (holds_white(text)) return refuse("unit cannot contain white space: " + quoted(text));
    if (!by_function) return refuse("units need --type BLOCK");
    // Lines of one unit mostly come together.
    if (!list.units.empty() && list.units.back() == text) {
        pin.unit = static_cast<std::uint16_t>(list.units.size());
        return std::nullopt;
    }
    const auto [at, added] =
        unit_of.emplace(text, static_cast<std::uint16_t>(list.units.size() + 1));
    if (added) {
        if (list.units.size() == std::numeric_limits<std::uint16_t>::max())
            return refuse("more than 65535 units");
        list.units.push_back(text);
    }
    pin.unit = at->second;
    return std::nullopt;
}

// `text` up to its first ':', and in `rest` what follows that ':'.
std::string_view up_to_colon(std::string_view text, std::string_view& rest) {
    const std::size_t colon = text.find(':');
    rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    return text.substr(0, colon);
}

// One alternate, NAME[:type[:shape]], an empty part being the pin's own.
std::optional<failure> table_reader::take_alternate(std::string_view text) {
    std::string_view type_and_shape, shape;
    const std::string_view name = up_to_colon(text, type_and_shape);
    const std::string_view type = up_to_colon(type_and_shape, shape);
    // KiCad drops an alternate without a name, and "~" is its word for none.
    if (name.empty() || name == "~") return std::nullopt;
    if (std::optional<failure> refusal = check_pin_name(name))
        return refuse(std::move(refusal->reason));
    pin_alternate& alternate = list.alternates.emplace_back();
    alternate.name = name;
    alternate.shape = own_shape;
    if (const std::optional<char> letter = pin_type(type))
        alternate.type = *letter;
    else
        return refuse(message({"unknown pin type ", quoted(type), " of alternate ", name}));
    if (shape.empty()) return std::nullopt;
    if (const std::optional<pin_shape> named = shape_named(shape))
        alternate.shape = *named;
    else
        return refuse(message({"unknown pin shape ", quoted(shape), " of alternate ", name}));
    return std::nullopt;
}

// The alternates of a pin, between spaces, put in KiCad's order.
std::optional<failure> table_reader::take_alternates(std::string_view text) {
    const std::size_t first = list.alternates.size();
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = std::min(text.find(' ', begin), text.size());
        if (end > begin)
            if (auto refused = take_alternate(text.substr(begin, end - begin))) return refused;
        begin = end + 1;
    }
    const std::span<pin_alternate> taken = std::span<pin_alternate>(list.alternates).subspan(first);
    if (std::optional<failure> refused = order_alternates(taken, own_name))
        return refuse(std::move(refused->reason));
    if (!taken.empty() && list.alternates_line == 0) list.alternates_line = line;
    list.alternates_end.push_back(static_cast<std::uint32_t>(list.alternates.size()));
    return std::nullopt;
}

inline std::optional<failure> table_reader::take(column c, std::string_view text, pin_request& pin,
                                                 std::uint32_t index) {
    switch (c) {
        case column::number:
            pin.number = text;
            longest = std::max(longest, text.size());
            return take_number(text, index);
        case column::name:
            if (std::optional<failure> refusal = check_pin_name(text))
                return refuse(std::move(refusal->reason));
            pin.name = text;
            longest = std::max(longest, text.size());
            return std::nullopt;
        case column::type:
            if (const std::optional<char> type = pin_type(text)) {
                pin.type = *type;
                return std::nullopt;
            }
            return refuse("unknown pin type " + quoted(text));
        case column::side:
            if (const std::optional<char> side = pin_side(text)) {
                if (*side != 0 && !by_function) return refuse("a side needs --type BLOCK");
                pin.side = *side;
                return std::nullopt;
            }
            return refuse("unknown side " + quoted(text));
        case column::unit:
            return take_unit(text, pin);
        case column::shape:
            if (text.empty()) return std::nullopt;
            if (const std::optional<pin_shape> shape = shape_named(text)) {
                pin.shape = *shape;
                return std::nullopt;
            }
            return refuse("unknown pin shape " + quoted(text));
        case column::hidden:
            if (const std::optional<bool> hidden = pin_hidden(text)) {
                pin.hidden = *hidden;
                return std::nullopt;
            }
            return refuse("hidden must be yes or no: " + quoted(text));
        case column::alternates:
            return take_alternates(text);
    }
    return std::nullopt;
}

// One pin's line, checked field by field in column order; a trailing field
// left out reads as empty.
inline std::optional<failure> table_reader::take_line(const fields& f) {
    if (!f.error.empty()) return refuse(std::string(f.error));
    // Empty fields past the last column are a spreadsheet's, as in a header.
    std::size_t count = f.count;
    while (count > table.count && f.field[count - 1].empty()) --count;
    if (count < table.required || count > table.count) return refuse(expected(table));
    const auto index = static_cast<std::uint32_t>(list.pins.size());
    pin_request& pin = list.pins.emplace_back();
    list.lines.push_back(static_cast<std::uint32_t>(line));
    if (table.alternates) {
        own_name = {};
        own_shape = pin_shape::line;
        for (std::size_t i = 0; i < count; ++i) {
            if (table.order[i] == column::name) own_name = f.field[i];
            if (table.order[i] == column::shape && !f.field[i].empty())
                own_shape = shape_named(f.field[i]).value_or(pin_shape::line);
        }
    }
    // Most tables give every field of the usual columns: taken in their
    // order, no field waits on the choice of its column.
    if (table.usual && count == 3) {
        if (auto refused = take(column::number, f.field[0], pin, index)) return refused;
        if (auto refused = take(column::name, f.field[1], pin, index)) return refused;
        return take(column::type, f.field[2], pin, index);
    }
    for (std::size_t i = 0; i < count; ++i)
        if (auto refused = take(table.order[i], f.field[i], pin, index)) return refused;
    for (std::size_t i = count; i < table.count; ++i)
        if (auto refused = take(table.order[i], {}, pin, index)) return refused;
    return std::nullopt;
}

// Each pin's alternates in the pins' new order, where `from[place]` is the
// pin, in line order, that goes to that place.
void alternates_in_order(std::span<const std::uint32_t> from, pin_list& list) {
    if (list.alternates_end.empty()) return;
    const std::vector<pin_alternate> given = std::move(list.alternates);
    const std::vector<std::uint32_t> given_end = std::move(list.alternates_end);
    list.alternates.clear();
    list.alternates.reserve(given.size());
    list.alternates_end.clear();
    list.alternates_end.reserve(from.size());
    for (const std::uint32_t pin : from) {
        const std::uint32_t begin = pin == 0 ? 0 : given_end[pin - 1];
        list.alternates.insert(list.alternates.end(), given.begin() + begin,
                               given.begin() + given_end[pin]);
        list.alternates_end.push_back(static_cast<std::uint32_t>(list.alternates.size()));
    }
}

// Puts the pins of an all-decimal table in number order, their lines and
// alternates with them: the ones counted by value, then the larger ones, by
// value: shorter first, then as text.
void in_number_order(pin_list& list, std::vector<std::uint32_t>& by_value,
                     std::vector<std::uint32_t>& others) {
    large_vector<pin_request>& pins = list.pins;
    std::sort(others.begin(), others.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::string_view x = pins[a].number, y = pins[b].number;
        return x.size() != y.size() ? x.size() < y.size() : x < y;
    });
    std::size_t ranked = 0;
    for (std::size_t value = 1; value < by_value.size(); ++value)
        if (by_value[value] != 0) by_value[ranked++] = by_value[value] - 1;
    by_value.resize(ranked);
    by_value.insert(by_value.end(), others.begin(), others.end());
    // Most tables are in number order already.
    std::uint32_t place = 0;
    while (place < by_value.size() && by_value[place] == place) ++place;
    if (place == by_value.size()) return;
    alternates_in_order(by_value, list);
    // by_value[r] is now the pin that goes to place r; each cycle of that
    // permutation moves round once, marking its places done.
    std::vector<std::uint32_t>& from = by_value;
    std::vector<std::uint32_t>& lines = list.lines;
    for (std::uint32_t i = 0; i < from.size(); ++i) {
        if (from[i] == i) continue;
        const pin_request held = pins[i];
        const std::uint32_t held_line = lines[i];
        std::uint32_t j = i;
        for (;;) {
            const std::uint32_t k = from[j];
            from[j] = j;
            if (k == i) break;
            pins[j] = pins[k];
            lines[j] = lines[k];
            j = k;
        }
        pins[j] = held;
        lines[j] = held_line;
    }
}

std::optional<failure> table_reader::finish() {
    if (list.pins.empty()) return rejection("no pins declared... use --help to get options");
    // Ends of runs that are all empty would only cost memory.
    if (list.alternates.empty()) list.alternates_end = {};
    if (all_decimal) in_number_order(list, by_value, others);
    list.max_name_strlen = static_cast<std::int64_t>(longest);
    return std::nullopt;
}

// Reads the lines of `text`, the table after any byte-order mark, up to
// the first it refuses.
std::optional<failure> table_reader::read_lines(std::string_view text) {
    bool past_header = false;
    char separator = 0;  // chosen at the first line read

    // KiCad would drop a pin line it cannot read as UTF-8. A table that is
    // UTF-8 throughout, as nearly every one is, needs no check line by line:
    // its lines end at ASCII bytes, which no UTF-8 sequence holds.
    const bool all_utf8 = is_utf8(text);
    fields f;
    std::size_t number = 0;
    std::string_view row;
    for (table_lines lines{text}; lines.next(row);) {
        ++number;
        if (skipped(row)) continue;
        if (!all_utf8) {
            if (row.find('\0') != std::string_view::npos)
                return at_line(file, number, "a NUL byte");
            if (!is_utf8(row)) return at_line(file, number, "not UTF-8 text");
        }
        if (separator == 0) separator = separator_of(row);
        const std::string_view rest =
            text.substr(static_cast<std::size_t>(row.data() - text.data()));
        if (!split_plain(rest, row.size(), separator, f))
            split(writable(list.table, row), separator, f);
        line = number;
        if (!past_header) {
            past_header = true;
            if (is_header(f, table)) {
                // A broken quote in a header is as wrong as anywhere.
                if (!f.error.empty()) return refuse(std::string(f.error));
                continue;
            }
        }

        if (std::optional<failure> refused = take_line(f)) return refused;
    }
    return std::nullopt;
}

}  // namespace

bool is_pin_number(std::string_view text) {
    return !text.empty() && text.size() <= 16 && number_words(text).pin_number();
}

std::uint64_t decimal_value(std::string_view number) {
    if (number.empty() || number[0] == '0') return 0;
    std::uint64_t value = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::optional<failure> parse_pin_table(std::string_view file, bool by_function, pin_list& list) {
    std::string_view text = list.table;
    // Spreadsheets begin a UTF-8 export with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // A number beyond the count of lines of pins can never be a pin of a
    // table numbered 1..N. The count leaves out lines that begin with white
    // space, whose numbers then go by their text, to the same order.
    const std::size_t line_count = count_pin_lines(text);
    // A line of a pin holds a number and a separator at least.
    number_set by_text(text.size() / 2 + 1, line_count);
    table_reader table{
        file, by_function, list, line_count,     {}, {}, 0, std::move(by_text), {}, true, {},
        4,    0,           {},   pin_shape::line};
    reserve_large(list.pins, table.line_count);
    reserve_large(list.lines, table.line_count);
    if (std::optional<failure> refused = table.first_refusal(table.read_lines(text)))
        return refused;
    return table.finish();
}

std::optional<failure> read_table_bytes(std::FILE* in, std::string_view path, std::string& bytes) {
    const bool standard_input = path == "-";
    const auto unreadable = [&](int error) {
        return failure{failure_kind::cannot_read, std::strerror(error), std::string(path)};
    };
    const auto too_large = [&] {
        return failure{failure_kind::cannot_read, "larger than 256 MiB", std::string(path)};
    };
    std::FILE* file = standard_input ? in : std::fopen(std::string(path).c_str(), "rb");
    if (!file) return unreadable(errno);
    const auto close = [&] {
        if (!standard_input) std::fclose(file);
    };

    bytes.clear();
    // A file's size is known, so its bytes go in one allocation.
    struct stat info;
    if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<std::uint64_t>(info.st_size) > largest_table) {
            close();
            return too_large();
        }
        bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
        fault_in_large(bytes.data(), bytes.capacity());
    }
    char block[65536];
    std::size_t n;
    errno = 0;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
        if (bytes.size() + n > largest_table) {
            close();
            return too_large();
        }
        bytes.append(block, n);
    }
    const int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    close();
    if (error != 0) return unreadable(error);
    return std::nullopt;
}

std::optional<failure> read_pin_table(std::FILE* in, std::string_view path, bool by_function,
                                      pin_list& list) {
    list = {};
    if (auto failed = read_table_bytes(in, path, list.table)) return failed;
    return parse_pin_table(path, by_function, list);
}

}  // namespace pinwright
