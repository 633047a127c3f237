#include "library/eeschema.h"

#include <cstring>
#include <string>

#include "library/decimal.h"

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

// From "DEF" to the body rectangle.
void write_def(text_sink& out, const symbol& sym) {
    out << "DEF " << sym.name << " U 0 40 Y Y 1 F N";
    out.end_line();
    const field_positions& f = sym.fields;
    out << "F0 \"U\" " << f.reference.x << ' ' << f.reference.y << " 60 H V C C";
    out.end_line();
    out << "F1 \"" << sym.name << "\" " << f.name.x << ' ' << f.name.y << " 60 "
        << f.name_orientation << " V C C";
    out.end_line();
    out << "DRAW";
    out.end_line();
    out << "S -" << sym.body_width / 2 << " -" << sym.body_height / 2 << ' ' << sym.body_width / 2
        << ' ' << sym.body_height / 2 << " 0 1 0 N";
    out.end_line();
}

void write_pins(text_sink& out, const symbol& sym) {
    for (const symbol_pin& pin : sym.pins)
        draw_pin(out, pin.number, pin.at.x, pin.at.y, pin.at.orientation, pin.name, pin.type, " ",
                 sym.d);
}

}  // namespace

void write_header(text_sink& out, const symbol& sym) {
    // The date is part of the format's fixed first line, not the run's date.
    out << "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06";
    out.end_line();
    write_comment(out, sym.name);
    write_def(out, sym);
}

namespace {

char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* put(char* at, std::int32_t value) { return write_decimal(at, value); }

// The longest pin line without its name and shape: the fixed text, four
// numbers and what write_decimal() may write past the last of them.
constexpr std::size_t pin_line_room = 32 + 4 * 11 + decimal_room;

}  // namespace

void draw_pin(text_sink& out, std::int32_t number, std::int32_t x, std::int32_t y, char orientation,
              std::string_view pin_name, char electrical_type, std::string_view shape,
              std::int32_t d) {
    // "~" is the format's own mark for a pin without a name; an empty field
    // would shift every field after it.
    if (pin_name.empty()) pin_name = "~";
    // A library of many pins is almost all pin lines, so each is written
    // straight into the buffer.
    char* at = out.claim(pin_name.size() + 2 * shape.size() + pin_line_room);
    at = put(at, "X ");
    at = put(at, pin_name);
    *at++ = ' ';
    at = put(at, number);
    *at++ = ' ';
    at = put(at, x);
    *at++ = ' ';
    at = put(at, y);
    *at++ = ' ';
    at = put(at, d);
    *at++ = ' ';
    *at++ = orientation;
    at = put(at, " 50 50 1 1 ");
    *at++ = electrical_type;
    *at++ = ' ';
    for (char c : shape) {
        *at++ = c;
        *at++ = ' ';
    }
    out.commit(out.end_line(at));
}

void write_trailer(text_sink& out) {
    for (std::string_view line : {"ENDDRAW", "ENDDEF", "#", "#End Library"}) {
        out << line;
        out.end_line();
    }
}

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

std::string line_reason(std::string_view what, std::size_t line) {
    return std::string(what) + " (line " + std::to_string(line) + ")";
}

}  // namespace

std::optional<std::string> find_legacy_place(std::string_view library, std::string_view name,
                                             splice& at) {
    if (!library.starts_with("EESchema-LIBRARY Version ")) return "not an EESchema symbol library";
    at = {};

    struct block {
        std::size_t line = 0;   // of its DEF, counted from 1
        std::size_t begin = 0;  // of its DEF line
        bool named = false;     // it is the symbol of this name
        bool aliased = false;   // an ALIAS line of it lists the name
        std::string_view name;
    };
    std::optional<block> open;
    bool placed = false;
    std::optional<std::size_t> end_library;  // where the "#End Library" line starts
    std::optional<std::size_t> after_last;   // just past the last ENDDEF line
    bool last_unterminated = false;          // that line ends the file without a line feed

    std::size_t number = 0;
    for (std::size_t begin = 0; begin < library.size();) {
        ++number;
        std::size_t end = library.find('\n', begin);
        const bool terminated = end != std::string_view::npos;
        if (!terminated) end = library.size();
        std::string_view line = library.substr(begin, end - begin);
        if (number == 1) at.crlf = line.ends_with('\r');
        const std::string_view keyword = trimmed(line);

        if (line.starts_with("DEF ")) {
            if (open) return line_reason("DEF without ENDDEF", open->line);
            open = block{number, begin, false, false, {}};
            for_each_word_after_first(line, [&](std::string_view word) {
                if (word.starts_with('~')) word.remove_prefix(1);
                open->named = word == name;
                open->name = word;
                return false;
            });
        } else if (keyword == "ENDDEF") {
            if (!open) return line_reason("ENDDEF without DEF", number);
            if (!placed && open->named) {
                // The line's own ending stays; the new block ends where
                // "ENDDEF" and its trailing blanks did.
                at.begin = open->begin;
                at.end = end - (line.ends_with('\r') ? 1 : 0);
                at.replaces = true;
                placed = true;
            } else if (!placed && open->aliased) {
                std::string refusal(1, '"');
                refusal.append(name).append("\" is an alias of \"").append(open->name) += '"';
                return refusal;
            }
            open.reset();
            after_last = terminated ? end + 1 : end;
            last_unterminated = !terminated;
        } else if (open) {
            if (line.starts_with("ALIAS ") || line.starts_with("ALIAS\t")) {
                for_each_word_after_first(line, [&](std::string_view word) {
                    if (word == name) open->aliased = true;
                    return !open->aliased;
                });
            }
        } else if (keyword == "#End Library" && !end_library) {
            end_library = begin;
        }
        begin = terminated ? end + 1 : end;
    }
    if (open) return line_reason("DEF without ENDDEF", open->line);
    if (!end_library) return "no \"#End Library\" line";
    if (placed) return std::nullopt;

    if (after_last) {
        at.begin = at.end = *after_last;
        at.break_before = last_unterminated;
    } else {
        at.begin = at.end = *end_library;
    }
    at.break_after = true;
    return std::nullopt;
}

}  // namespace pinwright
