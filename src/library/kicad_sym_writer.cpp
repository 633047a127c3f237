// Writes a symbol exactly as KiCad 6 saves it, so a library made here and
// one KiCad saved stay alike.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "library/kicad_sym.h"
#include "symbol/pin_types.h"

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

void put_point(text_sink& out, point at) {
    put_mm(out, at.x);
    out << ' ';
    put_mm(out, at.y);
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

void put_line(text_sink& out, std::string_view text) {
    out << text;
    out.end_line();
}

void put_font(text_sink& out, std::int32_t size) {
    out << "(font (size ";
    put_mm(out, size);
    out << ' ';
    put_mm(out, size);
    out << "))";
}

void put_property(text_sink& out, std::string_view key, const symbol_field& field,
                  std::string_view text, std::int32_t id) {
    out << "    (property \"" << key << "\" ";
    put_quoted(out, text);
    out << " (id " << id << ") (at ";
    put_point(out, field.at);
    out << ' ' << (field.vertical ? "90" : "0") << ')';
    out.end_line();
    out << "      (effects ";
    put_font(out, field.size);
    if (field.justify == 'L') out << " (justify left)";
    if (field.justify == 'R') out << " (justify right)";
    if (!field.visible) out << " hide";
    out << ')';
    out.end_line();
    put_line(out, "    )");
}

void put_pin(text_sink& out, const symbol_pin& pin) {
    out << "      (pin " << type_word(pin.type) << ' ' << shape_of(pin.shape).word << " (at ";
    put_point(out, pin.at);
    out << ' ' << angle_of(pin.orientation) << ") (length ";
    put_mm(out, pin.length);
    out << ')';
    if (!pin.visible) out << " hide";
    out.end_line();
    out << "        (name ";
    put_quoted(out, kicad_pin_name(pin.name));
    out << " (effects (font (size 1.27 1.27))))";
    out.end_line();
    out << "        (number ";
    put_quoted(out, pin.number.empty() ? std::string_view("~") : pin.number);
    out << " (effects (font (size 1.27 1.27))))";
    out.end_line();
    put_line(out, "      )");
}

void put_body(text_sink& out, const symbol& sym, const rectangle& body) {
    out << "      (rectangle (start ";
    put_point(out, body.start);
    out << ") (end ";
    put_point(out, body.end);
    out << ')';
    out.end_line();
    out << "        (stroke (width ";
    put_mm(out, sym.outline_width);
    out << ") (type default) (color 0 0 0 0))";
    out.end_line();
    put_line(out, sym.filled ? "        (fill (type background))" : "        (fill (type none))");
    put_line(out, "      )");
}

// Every unit's pins in the order KiCad saves them: unit by unit, and in a
// unit by their numbers as text, byte by byte (1, 10, 11, 2, ...).
std::vector<std::uint32_t> in_text_order(const symbol& sym) {
    std::vector<std::uint32_t> order(sym.pins.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const symbol_pin& x = sym.pins[a];
        const symbol_pin& y = sym.pins[b];
        return x.unit != y.unit ? x.unit < y.unit : x.number < y.number;
    });
    return order;
}

void put_sub_symbol(text_sink& out, const std::string& name, int unit) {
    out << "    (symbol ";
    put_quoted(out, name + '_' + std::to_string(unit) + "_1");
    out.end_line();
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
    // KiCad leaves out an offset of 20 mils, its default.
    if (sym.pin_name_offset != 20) {
        out << " (pin_names (offset ";
        put_mm(out, sym.pin_name_offset);
        out << "))";
    }
    out << " (in_bom yes) (on_board yes)";
    out.end_line();

    std::int32_t id = 0;
    put_property(out, "Reference", sym.reference, sym.reference.text, id++);
    put_property(out, "Value", sym.value, kicad_symbol_name(sym.value.text), id++);
    put_property(out, "Footprint", sym.footprint, sym.footprint.text, id++);
    put_property(out, "Datasheet", sym.datasheet, sym.datasheet.text, id++);
    // KiCad 6 marks units that are not interchangeable with an empty
    // property, shown though it draws nothing, as it saves the legacy 'L'.
    if (sym.units.size() > 1) put_property(out, "ki_locked", {}, {}, id++);
    // KiCad keeps these hidden at the origin, and only when they say something.
    const symbol_field hidden{{}, {}, 50, false, false};
    if (!sym.keywords.empty()) put_property(out, "ki_keywords", hidden, sym.keywords, id++);
    if (!sym.description.empty())
        put_property(out, "ki_description", hidden, sym.description, id++);
    if (!sym.footprint_filters.empty()) {
        std::string filters;
        for (std::string_view pattern : sym.footprint_filters) {
            if (!filters.empty()) filters += ' ';
            filters += pattern;
        }
        put_property(out, "ki_fp_filters", hidden, filters, id++);
    }

    // One unit draws its body in unit 0, common to all units; each of
    // several draws its own beside its pins.
    const bool common = sym.units.size() == 1;
    if (common) {
        put_sub_symbol(out, name, 0);
        put_body(out, sym, sym.units[0].body);
        put_line(out, "    )");
    }
    const std::vector<std::uint32_t> order = in_text_order(sym);
    auto next = order.begin();
    for (std::size_t k = 0; k < sym.units.size(); ++k) {
        const std::uint16_t unit = static_cast<std::uint16_t>(k + 1);
        put_sub_symbol(out, name, unit);
        if (!common) put_body(out, sym, sym.units[k].body);
        for (; next != order.end() && sym.pins[*next].unit == unit; ++next)
            put_pin(out, sym.pins[*next]);
        put_line(out, "    )");
    }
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

const format_rules kicad_format = {write_kicad_library, find_kicad_place, write_kicad_symbol};

}  // namespace pinwright
