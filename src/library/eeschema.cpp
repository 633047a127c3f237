#include "library/eeschema.h"

#include <array>
#include <cstdint>
#include <cstring>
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

char* put(char* at, std::string_view text) { return put_text(at, text); }

char* put(char* at, std::int32_t value) { return write_decimal(at, value); }

// A pin line from the blank after its type on: the shape token, the hidden
// flag first, as KiCad reads it, between blanks. A plain visible pin has a
// blank for it, so its line ends in the three blanks pin lines have always
// ended with. Padded, so that each goes out by one fixed copy.
struct pin_end {
    char text[8];
    std::uint8_t size;
};

constexpr pin_end make_pin_end(std::string_view letters, bool hidden) {
    pin_end end{};
    std::uint8_t n = 0;
    end.text[n++] = ' ';
    if (hidden) end.text[n++] = 'N';
    for (char letter : letters) end.text[n++] = letter;
    if (!hidden && letters.empty()) end.text[n++] = ' ';
    end.text[n++] = ' ';
    end.size = n;
    return end;
}

// By shape, then hidden.
constexpr auto pin_ends = [] {
    std::array<std::array<pin_end, 2>, pin_shapes.size()> ends{};
    for (const graphic_shape& shape : pin_shapes)
        for (const bool hidden : {false, true})
            ends[static_cast<std::size_t>(shape.shape)][hidden] =
                make_pin_end(shape.letters, hidden);
    return ends;
}();

// The longest pin line without its name and number: the fixed text, four
// numbers, the copy of its end and what write_decimal() may write past the
// last number.
constexpr std::size_t pin_line_room = 32 + 4 * 11 + sizeof pin_end::text + decimal_room;

// Inline in the loop over a symbol's pins, as a library of many pins is
// almost all pin lines.
inline void write_pin_line(text_sink& out, const pin_request& given, const symbol_pin& pin,
                           std::int32_t length) {
    // "~" is the format's own mark for a pin without a name; an empty field
    // would shift every field after it.
    const std::string_view name = given.name.empty() ? std::string_view("~") : given.name;
    // A library of many pins is almost all pin lines, so each is written
    // straight into the buffer.
    char* at = out.claim(name.size() + given.number.size() + pin_line_room);
    at = put(at, "X ");
    at = put(at, name);
    *at++ = ' ';
    at = put(at, given.number);
    *at++ = ' ';
    at = put(at, pin.at.x);
    *at++ = ' ';
    at = put(at, pin.at.y);
    *at++ = ' ';
    at = put(at, length);
    *at++ = ' ';
    *at++ = pin.orientation;
    at = put(at, " 50 50 ");
    at = put(at, static_cast<std::int32_t>(given.unit));
    at = put(at, " 1 ");
    *at++ = pin.type;
    const pin_end& end = pin_ends[static_cast<std::size_t>(given.shape)][!pin.visible];
    std::memcpy(at, end.text, sizeof end.text);
    out.commit(out.end_line(at + end.size));
}

void write_pins(text_sink& out, const symbol& sym) {
    for (std::size_t i = 0; i < sym.pins.size(); ++i)
        write_pin_line(out, sym.requested[i], sym.pins[i], sym.pin_length);
}

}  // namespace

void draw_pin(text_sink& out, const pin_request& given, const symbol_pin& pin,
              std::int32_t length) {
    write_pin_line(out, given, pin, length);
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
