#include "library/eeschema.h"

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
    out << "S -" << sym.body_width / 2 << " -" << sym.body_height / 2 << ' '
        << sym.body_width / 2 << ' ' << sym.body_height / 2 << " 0 1 0 N";
    out.end_line();
}

void draw_pin(text_sink& out, std::int32_t number, std::int32_t x, std::int32_t y,
              char orientation, std::string_view pin_name, char electrical_type,
              std::string_view shape, std::int32_t d) {
    // "~" is the format's own mark for a pin without a name; an empty field
    // would shift every field after it.
    out << "X " << (pin_name.empty() ? std::string_view("~") : pin_name) << ' ' << number << ' '
        << x << ' ' << y << ' ' << d << ' ' << orientation << " 50 50 1 1 " << electrical_type
        << ' ';
    for (char c : shape) out << c << ' ';
    out.end_line();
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
