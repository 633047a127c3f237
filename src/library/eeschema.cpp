#include "library/eeschema.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "base/text.h"
#include "library/decimal.h"
#include "symbol/pin_types.h"

namespace pinwright {

namespace {

void write_comment(text_sink& out, std::string_view name) {
    out << '#';
    out.end_line();
    out << '#' << name;
    out.end_line();
    out << '#';
    out.end_line();
}

// KiCad's legacy reader unescapes a field's quoted text, where a single
// "\" would escape the closing quote and lose the whole library, and then
// converts it from the old overbar markup, where "~~" is a "~". A text
// that holds "~{" it takes for one converted already and keeps as it is.
void write_field_text(text_sink& out, std::string_view text) {
    const std::string_view doubled = text.find("~{") == std::string_view::npos ? "\\~" : "\\";
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find_first_of(doubled, from);
        out << text.substr(from, at - from);
        if (at == std::string_view::npos) return;
        out << text[at] << text[at];
        from = at + 1;
    }
}

void write_field(text_sink& out, int index, const symbol_field& field) {
    out << 'F' << static_cast<std::int32_t>(index) << " \"";
    write_field_text(out, field.text);
    out << "\" " << field.at.x << ' ' << field.at.y << ' ' << field.size << ' '
        << (field.vertical ? 'V' : 'H') << ' ' << (field.visible ? 'V' : 'I') << ' '
        << field.justify << " C";
    out.end_line();
}

// From "DEF" to the body rectangles.
void write_def(text_sink& out, const symbol& sym) {
    // Units of one symbol drawn apart hold different pins, so they are
    // locked: not interchangeable ('L' where one unit has 'F').
    out << "DEF " << sym.name << ' ' << sym.reference.text << " 0 " << sym.pin_name_offset
        << " Y Y " << static_cast<std::int32_t>(sym.units.size())
        << (sym.units.size() > 1 ? " L N" : " F N");
    out.end_line();
    write_field(out, 0, sym.reference);
    write_field(out, 1, sym.value);
    // The format reads footprint and datasheet as a pair.
    if (!sym.footprint.text.empty() || !sym.datasheet.text.empty()) {
        write_field(out, 2, sym.footprint);
        write_field(out, 3, sym.datasheet);
    }
    if (!sym.footprint_filters.empty()) {
        out << "$FPLIST";
        out.end_line();
        for (std::string_view pattern : sym.footprint_filters) {
            out << ' ' << pattern;
            out.end_line();
        }
        out << "$ENDFPLIST";
        out.end_line();
    }
    out << "DRAW";
    out.end_line();
    // A symbol of one unit draws its body in unit 0, common to all units.
    const bool common = sym.units.size() == 1;
    for (std::size_t k = 0; k < sym.units.size(); ++k) {
        const rectangle& body = sym.units[k].body;
        out << "S " << body.start.x << ' ' << body.start.y << ' ' << body.end.x << ' '
            << body.end.y << ' ' << static_cast<std::int32_t>(common ? 0 : k + 1) << " 1 "
            << sym.outline_width << ' ' << (sym.filled ? 'f' : 'N');
        out.end_line();
    }
}

void write_header(text_sink& out, const symbol& sym) {
    // The date is part of the format's fixed first line, not the run's date.
    out << "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06";
    out.end_line();
    write_comment(out, sym.name);
    write_def(out, sym);
}

// A pin line from the blank after its type on: the shape token, the hidden
// flag first, as KiCad reads it, between blanks, and the line's end. A plain
// visible pin has a blank for it, so its line ends in the three blanks pin
// lines have always ended with. Padded, so that each goes out by one fixed
// copy.
struct pin_end {
    char text[8];
    std::uint8_t size;
};

// The blank, 'N' and two letters before the last blank, and a CR LF.
static_assert(sizeof pin_end::text >= 1 + 1 + 2 + 1 + 2);

pin_end make_pin_end(std::string_view letters, bool hidden, const text_sink& out) {
    pin_end end{};
    char* at = end.text;
    *at++ = ' ';
    if (hidden) *at++ = 'N';
    for (const char letter : letters) *at++ = letter;
    if (!hidden && letters.empty()) *at++ = ' ';
    *at++ = ' ';
    end.size = static_cast<std::uint8_t>(out.end_line(at) - end.text);
    return end;
}

// What every pin line of a unit holds from the blank after its y up to its
// type letter, " 300 R 50 50 1 1 P": only the orientation and the type
// differ from pin to pin, so the rest is written once a unit and the line
// takes it by one fixed copy, the two letters then put in their places.
struct pin_tail {
    char text[32];
    std::uint8_t size = 0;  // the type letter last
    std::uint8_t orientation = 0;
    std::uint16_t unit = 0;  // no pin's: units count from 1
};

// A blank, the length, a blank, the orientation, " 50 50 ", the unit, " 1 ",
// the type, and what write_decimal() may write past the unit.
static_assert(sizeof pin_tail::text >= 1 + 11 + 1 + 1 + 7 + 5 + 3 + 1);

pin_tail make_pin_tail(std::int32_t length, std::uint16_t unit) {
    char text[sizeof pin_tail::text + decimal_room] = {};
    char* at = text;
    *at++ = ' ';
    at = write_decimal(at, length);
    *at++ = ' ';
    pin_tail tail;
    tail.orientation = static_cast<std::uint8_t>(at - text);
    at = put_text(at + 1, " 50 50 ");
    at = write_decimal(at, unit);
    at = put_text(at, " 1 ");
    tail.size = static_cast<std::uint8_t>(at + 1 - text);
    tail.unit = unit;
    std::memcpy(tail.text, text, sizeof tail.text);
    return tail;
}

// The longest pin line without its name and number: "X ", the "~" of a pin
// without a name, two blanks, two numbers and their blanks, then the fixed
// copies of its tail and its end. What write_decimal() may write past a
// number the next copy covers.
constexpr std::size_t pin_line_room =
    2 + 1 + 2 + 2 * (11 + 1) + sizeof pin_tail::text + sizeof pin_end::text;

// Writes the pin lines of one symbol, each straight into the sink's buffer,
// as a library of many pins is almost all pin lines.
class pin_lines {
public:
    pin_lines(const text_sink& out, std::int32_t length) : length_(length) {
        for (const graphic_shape& shape : pin_shapes)
            for (const bool hidden : {false, true})
                ends_[static_cast<std::size_t>(shape.shape)][hidden] =
                    make_pin_end(shape.letters, hidden, out);
    }

    // The room the line of `given` may take.
    static std::size_t room(const pin_request& given) {
        return given.name.size() + given.number.size() + pin_line_room;
    }

    char* put(char* at, const pin_request& given, const symbol_pin& pin) {
        if (given.unit != tail_.unit) tail_ = make_pin_tail(length_, given.unit);
        // "~" is the format's own mark for a pin without a name; an empty
        // field would shift every field after it.
        const std::string_view name = given.name.empty() ? std::string_view("~") : given.name;
        at = put_text(at, "X ");
        at = put_text(at, name);
        *at++ = ' ';
        at = put_text(at, given.number);
        *at++ = ' ';
        at = write_decimal(at, pin.at.x);
        *at++ = ' ';
        at = write_decimal(at, pin.at.y);
        std::memcpy(at, tail_.text, sizeof tail_.text);
        at[tail_.orientation] = pin.orientation;
        at += tail_.size;
        at[-1] = pin.type;
        const pin_end& end = ends_[static_cast<std::size_t>(given.shape)][!pin.visible];
        std::memcpy(at, end.text, sizeof end.text);
        return at + end.size;
    }

private:
    std::int32_t length_;
    pin_tail tail_;
    // By shape, then hidden.
    std::array<std::array<pin_end, 2>, pin_shapes.size()> ends_;
};

void write_pins(text_sink& out, const symbol& sym) {
    pin_lines lines(out, sym.pin_length);
    // The lines go into the buffer's free room, claimed again only when the
    // next one may not fit.
    char* at = out.claim(0);
    char* room_end = out.room_end();
    // Views the stores of the text cannot be taken to change, so that the
    // symbol's vector is not read again for every pin.
    const std::span<const pin_request> requested = sym.requested;
    const std::span<const symbol_pin> pins = sym.pins;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const std::size_t room = pin_lines::room(requested[i]);
        if (static_cast<std::size_t>(room_end - at) < room) {
            out.commit(at);
            at = out.claim(room);
            room_end = out.room_end();
        }
        at = lines.put(at, requested[i], pins[i]);
    }
    out.commit(at);
}

}  // namespace

void draw_pin(text_sink& out, const pin_request& given, const symbol_pin& pin,
              std::int32_t length) {
    pin_lines lines(out, length);
    out.commit(lines.put(out.claim(pin_lines::room(given)), given, pin));
}

namespace {

void write_trailer(text_sink& out) {
    for (std::string_view line : {"ENDDRAW", "ENDDEF", "#", "#End Library"}) {
        out << line;
        out.end_line();
    }
}

}  // namespace

void write_library(text_sink& out, const symbol& sym) {
    write_header(out, sym);
    write_pins(out, sym);
    write_trailer(out);
}

void write_legacy_symbol(text_sink& out, const symbol& sym, const splice& at) {
    if (at.break_before) out.end_line();
    if (!at.replaces) write_comment(out, sym.name);
    write_def(out, sym);
    write_pins(out, sym);
    out << "ENDDRAW";
    out.end_line();
    out << "ENDDEF";
    if (at.break_after) out.end_line();
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A keyword line as the library reader sees it: trailing blanks and a CR
// do not count.
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (is_blank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

// The blank-separated words of a line, from the second on: a DEF's name,
// an ALIAS line's names.
template <class Visit>
void for_each_word_after_first(std::string_view line, Visit visit) {
    std::size_t i = 0;
    bool first = true;
    while (i < line.size()) {
        while (i < line.size() && (is_blank(line[i]) || line[i] == '\r')) ++i;
        std::size_t end = i;
        while (end < line.size() && !is_blank(line[end]) && line[end] != '\r') ++end;
        if (end > i && !first && !visit(line.substr(i, end - i))) return;
        if (end > i) first = false;
        i = end;
    }
}

failure refusal(std::string_view why, std::size_t line = 0) {
    return failure{failure_kind::cannot_add, std::string(why), {}, line};
}

// One symbol's lines, from its DEF on.
struct def_block {
    std::size_t line = 0;   // of its DEF, counted from 1
    std::size_t begin = 0;  // of its DEF line
    bool named = false;     // it is the symbol of this name
    bool aliased = false;   // an ALIAS line of it lists the name
    std::string_view name;
};

// What the scan of a legacy library learns, line by line.
struct legacy_scan {
    std::string_view name;
    splice& at;
    std::optional<def_block> open;
    bool placed = false;
    std::optional<std::size_t> end_library;  // where the "#End Library" line starts
    std::optional<std::size_t> after_last;   // just past the last ENDDEF line
    bool last_unterminated = false;          // that line ends the file without a line feed

    std::optional<failure> take_def(std::string_view line, std::size_t number, std::size_t begin);
    std::optional<failure> take_enddef(std::string_view line, std::size_t number, std::size_t end,
                                       bool terminated);
    // Line `number`, which starts at `begin` and ends at `end`.
    std::optional<failure> take(std::string_view line, std::size_t number, std::size_t begin,
                                std::size_t end, bool terminated);
};

std::optional<failure> legacy_scan::take_def(std::string_view line, std::size_t number,
                                             std::size_t begin) {
    if (open) return refusal("DEF without ENDDEF", open->line);
    open = def_block{number, begin, false, false, {}};
    for_each_word_after_first(line, [&](std::string_view word) {
        if (word.starts_with('~')) word.remove_prefix(1);
        open->named = word == name;
        open->name = word;
        return false;
    });
    return std::nullopt;
}

std::optional<failure> legacy_scan::take_enddef(std::string_view line, std::size_t number,
                                                std::size_t end, bool terminated) {
    if (!open) return refusal("ENDDEF without DEF", number);
    if (!placed && open->named) {
        // The line's own ending stays; the new block ends where "ENDDEF"
        // and its trailing blanks did.
        at.begin = open->begin;
        at.end = end - (line.ends_with('\r') ? 1 : 0);
        at.replaces = true;
        placed = true;
    } else if (!placed && open->aliased) {
        std::string alias(1, '"');
        alias.append(name).append("\" is an alias of \"").append(open->name) += '"';
        return refusal(alias);
    }
    open.reset();
    after_last = terminated ? end + 1 : end;
    last_unterminated = !terminated;
    return std::nullopt;
}

std::optional<failure> legacy_scan::take(std::string_view line, std::size_t number,
                                         std::size_t begin, std::size_t end, bool terminated) {
    const std::string_view keyword = trimmed(line);
    if (line.starts_with("DEF ")) return take_def(line, number, begin);
    if (keyword == "ENDDEF") return take_enddef(line, number, end, terminated);
    if (open) {
        if (line.starts_with("ALIAS ") || line.starts_with("ALIAS\t")) {
            for_each_word_after_first(line, [&](std::string_view word) {
                if (word == name) open->aliased = true;
                return !open->aliased;
            });
        }
    } else if (keyword == "#End Library" && !end_library) {
        end_library = begin;
    }
    return std::nullopt;
}

}  // namespace

std::optional<failure> find_legacy_place(std::string_view library, std::string_view name,
                                         splice& at) {
    if (!library.starts_with("EESchema-LIBRARY Version "))
        return refusal("not an EESchema symbol library");
    at = {};
    legacy_scan scan{name, at, {}, false, {}, {}, false};
    std::size_t number = 0;
    for (std::size_t begin = 0; begin < library.size();) {
        ++number;
        std::size_t end = library.find('\n', begin);
        const bool terminated = end != std::string_view::npos;
        if (!terminated) end = library.size();
        const std::string_view line = library.substr(begin, end - begin);
        if (number == 1) at.crlf = line.ends_with('\r');
        if (std::optional<failure> refused = scan.take(line, number, begin, end, terminated))
            return refused;
        begin = terminated ? end + 1 : end;
    }
    if (scan.open) return refusal("DEF without ENDDEF", scan.open->line);
    if (!scan.end_library) return refusal("no \"#End Library\" line");
    if (scan.placed) return std::nullopt;

    if (scan.after_last) {
        at.begin = at.end = *scan.after_last;
        at.break_before = scan.last_unterminated;
    } else {
        at.begin = at.end = *scan.end_library;
    }
    at.break_after = true;
    return std::nullopt;
}

const format_rules legacy_format = {
    [](text_sink& out, const symbol& sym, std::int64_t) { write_library(out, sym); },
    find_legacy_place, write_legacy_symbol};

}  // namespace pinwright
