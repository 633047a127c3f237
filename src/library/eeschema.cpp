#include "library/eeschema.h"

#include <cstring>

#include "library/decimal.h"

namespace pinwright {

void write_header(text_sink& out, const symbol& sym) {
    // The date is part of the format's fixed first line, not the run's date.
    out << "EESchema-LIBRARY Version 2.3  Date: 28/4/2008-08:57:06";
    out.end_line();
    out << '#';
    out.end_line();
    out << '#' << sym.name;
    out.end_line();
    out << '#';
    out.end_line();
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
    *at++ = '\n';
    out.commit(at);
}

void write_trailer(text_sink& out) {
    for (std::string_view line : {"ENDDRAW", "ENDDEF", "#", "#End Library"}) {
        out << line;
        out.end_line();
    }
}

void write_library(text_sink& out, const symbol& sym) {
    write_header(out, sym);
    for (const symbol_pin& pin : sym.pins)
        draw_pin(out, pin.number, pin.at.x, pin.at.y, pin.at.orientation, pin.name, pin.type, " ",
                 sym.d);
    write_trailer(out);
}

}  // namespace pinwright
