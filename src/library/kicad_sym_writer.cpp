// Writes a symbol exactly as the KiCad whose file version the library
// declares saves it, so that KiCad's next save leaves it as it is.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "library/kicad_dialect.h"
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

// From this version on KiCad reads "~" as the text "~", no longer as empty.
constexpr std::int64_t literal_tilde_version = 20250318;

// How one symbol is written: the dialect, the indent of one level, and
// whether empty texts are "~" or "".
struct writing {
    const kicad_dialect& dialect;
    std::string_view indent;
    bool empty_as_tilde;
};

void put_indent(text_sink& out, const writing& w, int level) {
    for (int i = 0; i < level; ++i) out << w.indent;
}

void put_font(text_sink& out, std::int32_t size) {
    out << "(font (size ";
    put_mm(out, size);
    out << ' ';
    put_mm(out, size);
    out << "))";
}

std::string pin_name_text(const writing& w, std::string_view name) {
    if (!w.empty_as_tilde && (name.empty() || name == "~")) return {};
    return kicad_pin_name(name);
}

std::string_view pin_number_text(const writing& w, std::string_view number) {
    return number.empty() && w.empty_as_tilde ? std::string_view("~") : number;
}

// Every KiCad writes an alternate so, after the pin's number.
void put_alternate(text_sink& out, const writing& w, const pin_alternate& alternate) {
    out << "(alternate ";
    put_quoted(out, pin_name_text(w, alternate.name));
    out << ' ' << type_word(alternate.type) << ' ' << shape_of(alternate.shape).word << ')';
}

// KiCad's natural order of pin numbers: runs of digits compare by their
// value (in KiCad's int, which wraps), everything else byte by byte.
int compare_numbers(std::string_view a, std::string_view b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned char c1 = static_cast<unsigned char>(a[i]);
        unsigned char c2 = static_cast<unsigned char>(b[j]);
        if (digit(a[i]) && digit(b[j])) {
            std::uint32_t n1 = 0;
            std::uint32_t n2 = 0;
            do n1 = n1 * 10 + static_cast<std::uint32_t>(a[i++] - '0');
            while (i < a.size() && digit(a[i]));
            do n2 = n2 * 10 + static_cast<std::uint32_t>(b[j++] - '0');
            while (j < b.size() && digit(b[j]));
            const auto v1 = static_cast<std::int32_t>(n1);
            const auto v2 = static_cast<std::int32_t>(n2);
            if (v1 != v2) return v1 < v2 ? -1 : 1;
            c1 = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
            c2 = j < b.size() ? static_cast<unsigned char>(b[j]) : 0;
        }
        if (c1 != c2) return c1 < c2 ? -1 : 1;
        if (i < a.size()) ++i;
        if (j < b.size()) ++j;
    }
    if (i >= a.size() && j < b.size()) return -1;
    if (i < a.size() && j >= b.size()) return 1;
    return 0;
}

// Every unit's pins in the order its writer saves them, unit after unit,
// in one sort however many units there are. KiCad's y grows downwards, the
// file's upwards, so "top to bottom" is a falling y here.
std::vector<std::uint32_t> in_saved_order(const symbol& sym, pin_order order) {
    std::vector<std::uint32_t> saved(sym.pins.size());
    std::iota(saved.begin(), saved.end(), 0u);
    const auto by_position = [&](const symbol_pin& a, const symbol_pin& b) {
        if (a.at.x != b.at.x) return a.at.x < b.at.x;
        return a.at.y > b.at.y;
    };
    std::stable_sort(saved.begin(), saved.end(), [&](std::uint32_t a, std::uint32_t b) {
        const symbol_pin& p = sym.pins[a];
        const symbol_pin& q = sym.pins[b];
        if (p.unit != q.unit) return p.unit < q.unit;
        switch (order) {
            case pin_order::number_text:
                return p.number < q.number;
            case pin_order::position:
                return by_position(p, q);
            case pin_order::number:
                if (const int c = compare_numbers(p.number, q.number); c != 0) return c < 0;
                return by_position(p, q);
        }
        return false;
    });
    return saved;
}

// The texts KiCad keeps beside the drawing as hidden properties at the
// origin.
symbol_field hidden_text(std::string_view text) {
    symbol_field field;
    field.text = text;
    field.visible = false;
    return field;
}

// A footprint filter holds no space: KiCad writes one as {space}.
std::string joined_filters(const symbol& sym) {
    std::string joined;
    for (const std::string_view filter : sym.footprint_filters) {
        if (!joined.empty()) joined += ' ';
        for (const char c : filter) {
            if (c == ' ')
                joined += "{space}";
            else
                joined += c;
        }
    }
    return joined;
}

struct property {
    std::string_view key;
    std::string text;
    symbol_field field;
};

// The properties in the order the dialect saves them.
std::vector<property> properties_of(const symbol& sym, const kicad_dialect& d) {
    std::vector<property> all = {
        {"Reference", std::string(sym.reference.text), sym.reference},
        {"Value", kicad_symbol_name(sym.value.text), sym.value},
        {"Footprint", std::string(sym.footprint.text), sym.footprint},
        {"Datasheet", std::string(sym.datasheet.text), sym.datasheet},
    };
    const std::string filters = joined_filters(sym);
    if (d.description_property)
        all.push_back({"Description", std::string(sym.description), hidden_text(sym.description)});
    // Units that are not interchangeable, the legacy 'L': an empty property
    // KiCad shows, though it draws nothing.
    if (sym.units.size() > 1) all.push_back({"ki_locked", "", symbol_field{}});
    if (!sym.keywords.empty())
        all.push_back({"ki_keywords", std::string(sym.keywords), hidden_text(sym.keywords)});
    if (!d.description_property && !sym.description.empty())
        all.push_back(
            {"ki_description", std::string(sym.description), hidden_text(sym.description)});
    if (!filters.empty()) all.push_back({"ki_fp_filters", filters, hidden_text(filters)});
    return all;
}

// KiCad 6 and 7: a fixed layout of two-space steps, each list's head on its
// own line.
namespace nested {

void put_line(text_sink& out, const writing& w, int level, std::string_view text) {
    put_indent(out, w, level);
    out << text;
    out.end_line();
}

void put_property(text_sink& out, const writing& w, const property& p, std::int32_t id) {
    put_indent(out, w, 2);
    out << "(property \"" << p.key << "\" ";
    put_quoted(out, p.text);
    if (w.dialect.property_ids) out << " (id " << id << ')';
    out << " (at ";
    put_point(out, p.field.at);
    out << ' ' << (p.field.vertical ? "90" : "0") << ')';
    out.end_line();
    put_indent(out, w, 3);
    out << "(effects ";
    put_font(out, p.field.size);
    if (p.field.justify == 'L') out << " (justify left)";
    if (p.field.justify == 'R') out << " (justify right)";
    if (!p.field.visible) out << " hide";
    out << ')';
    out.end_line();
    put_line(out, w, 2, ")");
}

void put_pin(text_sink& out, const writing& w, const symbol_pin& pin) {
    put_indent(out, w, 3);
    out << "(pin " << type_word(pin.type) << ' ' << shape_of(pin.shape).word << " (at ";
    put_point(out, pin.at);
    out << ' ' << angle_of(pin.orientation) << ") (length ";
    put_mm(out, pin.length);
    out << ')';
    if (!pin.visible) out << " hide";
    out.end_line();
    put_indent(out, w, 4);
    out << "(name ";
    put_quoted(out, pin_name_text(w, pin.name));
    out << " (effects (font (size 1.27 1.27))))";
    out.end_line();
    put_indent(out, w, 4);
    out << "(number ";
    put_quoted(out, pin_number_text(w, pin.number));
    out << " (effects (font (size 1.27 1.27))))";
    out.end_line();
    for (const pin_alternate& alternate : pin.alternates) {
        put_indent(out, w, 4);
        put_alternate(out, w, alternate);
        out.end_line();
    }
    put_line(out, w, 3, ")");
}

void put_body(text_sink& out, const writing& w, const symbol& sym, const rectangle& body) {
    put_indent(out, w, 3);
    out << "(rectangle (start ";
    put_point(out, body.start);
    out << ") (end ";
    put_point(out, body.end);
    out << ')';
    out.end_line();
    put_indent(out, w, 4);
    out << "(stroke (width ";
    put_mm(out, sym.outline_width);
    out << (w.dialect.stroke_color ? ") (type default) (color 0 0 0 0))" : ") (type default))");
    out.end_line();
    put_line(out, w, 4, sym.filled ? "(fill (type background))" : "(fill (type none))");
    put_line(out, w, 3, ")");
}

void put_sub_symbol(text_sink& out, const writing& w, const std::string& name, int unit,
                    std::string_view unit_name = {}) {
    put_indent(out, w, 2);
    out << "(symbol ";
    put_quoted(out, name + '_' + std::to_string(unit) + "_1");
    out.end_line();
    if (w.dialect.unit_names && !unit_name.empty()) {
        put_indent(out, w, 3);
        out << "(unit_name ";
        put_quoted(out, unit_name);
        out << ')';
        out.end_line();
    }
}

void put_symbol(text_sink& out, const writing& w, const symbol& sym) {
    const std::string name = kicad_symbol_name(sym.name);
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
    for (const property& p : properties_of(sym, w.dialect)) put_property(out, w, p, id++);

    // One unit draws its body in unit 0, common to all units; each of
    // several draws its own beside its pins.
    const bool common = sym.units.size() == 1;
    if (common) {
        put_sub_symbol(out, w, name, 0);
        put_body(out, w, sym, sym.units[0].body);
        put_line(out, w, 2, ")");
    }
    const std::vector<std::uint32_t> saved = in_saved_order(sym, w.dialect.pins);
    auto next = saved.begin();
    for (std::size_t k = 0; k < sym.units.size(); ++k) {
        const std::uint16_t unit = static_cast<std::uint16_t>(k + 1);
        put_sub_symbol(out, w, name, unit, sym.units[k].name);
        if (!common) put_body(out, w, sym, sym.units[k].body);
        for (; next != saved.end() && sym.pins[*next].unit == unit; ++next)
            put_pin(out, w, sym.pins[*next]);
        put_line(out, w, 2, ")");
    }
    put_indent(out, w, 1);
    out << ')';
}

}  // namespace nested

// KiCad 8 and later: the symbol is printed as one line of lists, which
// KiCad's formatter then lays out by its rules.
namespace laid_out {

void put_flag(text_sink& out, std::string_view key, bool value) {
    out << '(' << key << (value ? " yes)" : " no)");
}

void put_property(text_sink& out, const writing& w, const property& p) {
    out << "(property \"" << p.key << "\" ";
    put_quoted(out, p.text);
    out << " (at ";
    put_point(out, p.field.at);
    out << ' ' << (p.field.vertical ? "90" : "0") << ')';
    const bool flags = w.dialect.placement_flags;
    if (flags) {
        put_flag(out, "show_name", false);
        put_flag(out, "do_not_autoplace", false);
        if (!p.field.visible) put_flag(out, "hide", true);
    }
    out << "(effects ";
    put_font(out, p.field.size);
    if (p.field.justify == 'L') out << "(justify left)";
    if (p.field.justify == 'R') out << "(justify right)";
    if (!flags && !p.field.visible) put_flag(out, "hide", true);
    out << "))";
}

void put_pin(text_sink& out, const writing& w, const symbol_pin& pin) {
    out << "(pin " << type_word(pin.type) << ' ' << shape_of(pin.shape).word << " (at ";
    put_point(out, pin.at);
    out << ' ' << angle_of(pin.orientation) << ") (length ";
    put_mm(out, pin.length);
    out << ')';
    if (!pin.visible) {
        if (w.dialect.hide_yes_on_pins)
            put_flag(out, "hide", true);
        else
            out << " hide";
    }
    out << "(name ";
    put_quoted(out, pin_name_text(w, pin.name));
    out << " (effects (font (size 1.27 1.27))))(number ";
    put_quoted(out, pin_number_text(w, pin.number));
    out << " (effects (font (size 1.27 1.27))))";
    for (const pin_alternate& alternate : pin.alternates) put_alternate(out, w, alternate);
    out << ')';
}

void put_body(text_sink& out, const symbol& sym, const rectangle& body) {
    out << "(rectangle (start ";
    put_point(out, body.start);
    out << ") (end ";
    put_point(out, body.end);
    out << ")(stroke (width ";
    put_mm(out, sym.outline_width);
    out << ") (type default))";
    out << (sym.filled ? "(fill (type background)))" : "(fill (type none)))");
}

void put_sub_symbol(text_sink& out, const writing& w, const std::string& name, int unit,
                    std::string_view unit_name = {}) {
    out << "(symbol ";
    put_quoted(out, name + '_' + std::to_string(unit) + "_1");
    if (w.dialect.unit_names && !unit_name.empty()) {
        out << "(unit_name ";
        put_quoted(out, unit_name);
        out << ')';
    }
}

void put_symbol(text_sink& out, const writing& w, const symbol& sym) {
    const std::string name = kicad_symbol_name(sym.name);
    out << "(symbol ";
    put_quoted(out, name);
    if (sym.pin_name_offset != 20) {
        out << "(pin_names (offset ";
        put_mm(out, sym.pin_name_offset);
        out << "))";
    }
    if (w.dialect.simulation) put_flag(out, "exclude_from_sim", false);
    put_flag(out, "in_bom", true);
    put_flag(out, "on_board", true);
    if (w.dialect.placement_flags) {
        put_flag(out, "in_pos_files", true);
        put_flag(out, "duplicate_pin_numbers_are_jumpers", false);
    }
    for (const property& p : properties_of(sym, w.dialect)) put_property(out, w, p);

    const bool common = sym.units.size() == 1;
    if (common) {
        put_sub_symbol(out, w, name, 0);
        put_body(out, sym, sym.units[0].body);
        out << ')';
    }
    const std::vector<std::uint32_t> saved = in_saved_order(sym, w.dialect.pins);
    auto next = saved.begin();
    for (std::size_t k = 0; k < sym.units.size(); ++k) {
        const std::uint16_t unit = static_cast<std::uint16_t>(k + 1);
        put_sub_symbol(out, w, name, unit, sym.units[k].name);
        if (!common) put_body(out, sym, sym.units[k].body);
        for (; next != saved.end() && sym.pins[*next].unit == unit; ++next)
            put_pin(out, w, sym.pins[*next]);
        out << ')';
    }
    if (w.dialect.embedded_fonts) put_flag(out, "embedded_fonts", false);
    out << ')';
}

// KiCad's formatter: one level's indent per open list; a list opens on a
// new line, except the first; a list that held another list closes on a
// line of its own, else on its line; a blank before a list or a closing
// parenthesis goes. (It also breaks a line at a blank past column 72, but
// this symbol's every blank past that column is in a quoted string.)
// `text` is a top-level symbol of a library, so it stands one level deep,
// its first indent already written.
void lay_out(text_sink& out, const writing& w, std::string_view text) {
    int depth = 1;
    char last = 0;
    bool in_quote = false;
    bool first = true;
    int backslashes = 0;
    const auto new_line = [&] {
        out.end_line();
        put_indent(out, w, depth);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' && !in_quote) {
            const char next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (last != '(' && next != ')' && next != '(') out << ' ';
            continue;
        }
        if (c == '(' && !in_quote) {
            if (!first) new_line();
            first = false;
            ++depth;
        } else if (c == ')' && !in_quote) {
            --depth;
            if (last == ')') new_line();
        } else if (c == '\\') {
            ++backslashes;
        } else {
            if (c == '"' && backslashes % 2 == 0) in_quote = !in_quote;
            backslashes = 0;
        }
        out << c;
        last = c;
    }
}

}  // namespace laid_out

void put_symbol(text_sink& out, const writing& w, const symbol& sym) {
    if (!w.dialect.laid_out) {
        nested::put_symbol(out, w, sym);
        return;
    }
    text_sink line;
    laid_out::put_symbol(line, w, sym);
    laid_out::lay_out(out, w, line.text());
}

writing writing_for(std::int64_t version, std::string_view indent) {
    const kicad_dialect& d = dialect_of(version);
    return {d, indent.empty() ? d.indent : indent, version < literal_tilde_version};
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
    const writing w = writing_for(at.version, at.indent);
    if (at.break_before) out.end_line();
    // A replaced symbol keeps the indent that stood before the old one.
    if (!at.replaces) out << w.indent;
    put_symbol(out, w, sym);
    if (at.break_after) out.end_line();
}

void write_kicad_library(text_sink& out, const symbol& sym, std::int64_t version) {
    splice fresh;
    fresh.version = version == 0 ? dialect_of(0).version : version;
    fresh.break_after = true;
    out << "(kicad_symbol_lib";
    if (dialect_of(fresh.version).laid_out) {
        out.end_line();
        out << "\t(version " << static_cast<std::int32_t>(fresh.version) << ')';
        out.end_line();
        out << "\t(generator \"pinwright\")";
        out.end_line();
        out << "\t(generator_version \"" PINWRIGHT_MAJOR_MINOR "\")";
        out.end_line();
    } else {
        out << " (version " << static_cast<std::int32_t>(fresh.version) << ") (generator pinwright)";
        out.end_line();
    }
    write_kicad_symbol(out, sym, fresh);
    out << ')';
    out.end_line();
}

const format_rules kicad_format = {write_kicad_library, find_kicad_place, write_kicad_symbol};

}  // namespace pinwright
