// Writes a symbol exactly as the KiCad whose file version the library
// declares saves it, so that KiCad's next save leaves it as it is.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/kicad_dialect.h"
#include "library/kicad_sym.h"
#include "library/list_printer.h"
#include "symbol/overbar.h"
#include "symbol/pin_types.h"

namespace pinwright {

namespace {

// A quoted string's text as KiCad writes it, into room for twice its size:
// only '"' and '\' are escaped. Returns the new end.
char* put_escaped(char* at, std::string_view text) {
    for (const char c : text) {
        if (c == '"' || c == '\\') *at++ = '\\';
        *at++ = c;
    }
    return at;
}

void put_quoted(text_sink& out, std::string_view text) {
    char* at = out.claim(2 * text.size() + 2);
    *at++ = '"';
    at = put_escaped(at, text);
    *at++ = '"';
    out.commit(at);
}

// Room write_mm() needs: a sign, the whole part, a point and four decimals.
constexpr std::size_t mm_room = decimal_room + 6;

// Mils in millimetres, exactly: one mil is 0.0254 mm, so the value has at
// most four decimals, written without trailing zeros as KiCad does. Returns
// the new end.
char* write_mm(char* at, std::int32_t mils) {
    const std::int64_t tenths_of_microns = static_cast<std::int64_t>(mils) * 254;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(std::llabs(tenths_of_microns));
    if (tenths_of_microns < 0) *at++ = '-';
    const auto fraction = static_cast<std::uint32_t>(magnitude % 10000);
    // The whole part fits 32 bits: |mils| * 254 / 10000 < 2^31.
    at = write_decimal(at, static_cast<std::int32_t>(magnitude / 10000));
    if (fraction == 0) return at;
    // All four decimals from the digit table, then the end moved back over
    // the trailing zeros.
    *at = '.';
    decimal_detail::put_group(at + 1, fraction);
    const int decimals = fraction % 1000 == 0  ? 1
                         : fraction % 100 == 0 ? 2
                         : fraction % 10 == 0  ? 3
                                               : 4;
    return at + 1 + decimals;
}

// The same as a view of `room`.
std::string_view mm_text(char (&room)[mm_room], std::int32_t mils) {
    return {room, static_cast<std::size_t>(write_mm(room, mils) - room)};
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

// How one symbol is written: the dialect, the indent of one level, whether
// empty texts are "~" or "", and whether pins are copied from a stamp.
struct writing {
    const kicad_dialect& dialect;
    std::string_view indent;
    bool empty_as_tilde;
    bool stamp_pins;
};

// The name in KiCad's overbar notation, in `converted` when it differs.
std::string_view pin_name_text(const writing& w, std::string_view name, std::string& converted) {
    if (!w.empty_as_tilde && (name.empty() || name == "~")) return {};
    // Only a "~" marks an overbar: most names are their own notation.
    if (!name.empty() && name.find('~') == std::string_view::npos) return name;
    converted = kicad_pin_name(name);
    return converted;
}

std::string_view pin_number_text(const writing& w, std::string_view number) {
    return number.empty() && w.empty_as_tilde ? std::string_view("~") : number;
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
    const auto by_position = [&](std::uint32_t a, std::uint32_t b) {
        const point p = sym.pins[a].at, q = sym.pins[b].at;
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y > q.y;
        // Pins stacked at one point: KiCad 9 saves them by number as text.
        return sym.requested[a].number < sym.requested[b].number;
    };
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        const pin_request& p = sym.requested[a];
        const pin_request& q = sym.requested[b];
        if (p.unit != q.unit) return p.unit < q.unit;
        switch (order) {
            case pin_order::number_text:
                return p.number < q.number;
            case pin_order::position:
                return by_position(a, b);
            case pin_order::number:
                if (const int c = compare_numbers(p.number, q.number); c != 0) return c < 0;
                return by_position(a, b);
        }
        return false;
    };
    // Pins mostly come in the order they are saved in: one pass tells,
    // where the sort costs many.
    if (!std::is_sorted(saved.begin(), saved.end(), before))
        std::stable_sort(saved.begin(), saved.end(), before);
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

// The symbol's lists, once for both layouts: the dialect picks the tokens,
// the printer the lines. `breaks` marks the lists that start a line of
// their own in the nested layout of KiCad 6 and 7.
constexpr bool breaks = true;

void put_flag(list_printer& p, std::string_view key, bool value) {
    p.open(key);
    p.item(value ? "yes" : "no");
    p.close();
}

void put_mm_item(list_printer& p, std::int32_t mils) {
    text_sink& out = p.item();
    out.commit(write_mm(out.claim(mm_room), mils));
}

// Opens "(key x y"; what follows in the list and its close are the caller's.
void open_point(list_printer& p, std::string_view key, point at) {
    p.open(key);
    put_mm_item(p, at.x);
    put_mm_item(p, at.y);
}

// A font of that height and width, in millimetres.
void put_font(list_printer& p, std::string_view size) {
    p.open("font");
    p.open("size");
    p.item(size);
    p.item(size);
    p.close();
    p.close();
}

void put_font(list_printer& p, std::int32_t size) {
    char mm[mm_room];
    put_font(p, mm_text(mm, size));
}

// KiCad's pin names and numbers are 50 mils high.
constexpr std::string_view pin_text_size = "1.27";

// KiCad 8 made "hide" a flag, "(hide yes)"; 6 and 7 write the bare word.
void put_hide(list_printer& p, bool as_flag) {
    if (as_flag)
        put_flag(p, "hide", true);
    else
        p.item("hide");
}

void put_property(list_printer& p, const writing& w, const property& prop, std::int32_t id) {
    const kicad_dialect& d = w.dialect;
    p.open("property", breaks);
    put_quoted(p.item(), prop.key);
    put_quoted(p.item(), prop.text);
    if (d.property_ids) {
        p.open("id");
        p.item() << id;
        p.close();
    }
    open_point(p, "at", prop.field.at);
    p.item(prop.field.vertical ? "90" : "0");
    p.close();
    if (d.placement_flags) {
        put_flag(p, "show_name", false);
        put_flag(p, "do_not_autoplace", false);
        if (!prop.field.visible) put_flag(p, "hide", true);
    }
    p.open("effects", breaks);
    put_font(p, prop.field.size);
    if (prop.field.justify != 'C') {
        p.open("justify");
        p.item(prop.field.justify == 'L' ? "left" : "right");
        p.close();
    }
    if (!d.placement_flags && !prop.field.visible) put_hide(p, d.hide_yes_on_fields);
    p.close();
    p.close();
}

// A pin's name or number, and the font it is shown in.
void put_pin_text(list_printer& p, std::string_view key, std::string_view text) {
    p.open(key, breaks);
    put_quoted(p.item(), text);
    p.open("effects");
    put_font(p, pin_text_size);
    p.close();
    p.close();
}

// Every KiCad writes a pin's alternates after its number, each a list of
// its own.
void put_alternate(list_printer& p, const writing& w, const pin_alternate& alternate) {
    std::string converted;
    p.open("alternate", breaks);
    put_quoted(p.item(), pin_name_text(w, alternate.name, converted));
    p.item(type_word(alternate.type));
    p.item(shape_of(alternate.shape).word);
    p.close();
}

// A pin's values as its text shows them, in the order it shows them.
struct pin_values {
    std::string_view type;
    std::string_view shape;
    std::string_view x;
    std::string_view y;
    std::string_view angle;
    std::string_view length;
    std::string_view name;
    std::string_view number;
};

void put_pin(list_printer& p, const writing& w, const pin_values& values, bool hidden,
             std::span<const pin_alternate> alternates) {
    p.open("pin", breaks);
    p.item(values.type);
    p.item(values.shape);
    p.open("at");
    p.item(values.x);
    p.item(values.y);
    p.item(values.angle);
    p.close();
    p.open("length");
    p.item(values.length);
    p.close();
    if (hidden) put_hide(p, w.dialect.hide_yes_on_pins);
    put_pin_text(p, "name", values.name);
    put_pin_text(p, "number", values.number);
    for (const pin_alternate& alternate : alternates) put_alternate(p, w, alternate);
    p.close();
}

void put_pin(list_printer& p, const writing& w, const symbol& sym, std::size_t i) {
    const pin_request& given = sym.requested[i];
    const symbol_pin& pin = sym.pins[i];
    char x[mm_room];
    char y[mm_room];
    char length[mm_room];
    std::string converted;
    put_pin(p, w,
            {type_word(pin.type), shape_of(given.shape).word, mm_text(x, pin.at.x),
             mm_text(y, pin.at.y), angle_of(pin.orientation), mm_text(length, sym.pin_length),
             pin_name_text(w, given.name, converted), pin_number_text(w, given.number)},
            !pin.visible, sym.alternates.of(i));
}

char* put_text(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// The pins of a symbol are the same text but for their values, and a symbol
// of many pins is mostly that text. So one pin is printed with a mark in
// place of each value, and every pin then copies the text between the marks
// with its own values written in between, in one claim of room.
class pin_stamp {
public:
    // Printed aside by `p` where it stands, which is where the pins go.
    pin_stamp(list_printer& p, const writing& w, bool hidden) {
        const pin_values marks = {"\1", "\2", "\3", "\4", "\5", "\6", "\7", "\10"};
        text_ = p.printed_aside([&](list_printer& q) { put_pin(q, w, marks, hidden, {}); });
        // The rest of the text is keys, blanks and line ends. Were a mark
        // byte among them, or the marks printed out of pin_values' order, a
        // value would go astray: then there is no stamp.
        std::size_t start = 0;
        std::size_t value = 0;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] < '\1' || text_[i] > '\10') continue;
            if (static_cast<std::size_t>(text_[i]) != value + 1) return;
            parts_[value++] = std::string_view(text_).substr(start, i - start);
            start = i + 1;
        }
        parts_[value] = std::string_view(text_).substr(start);
        usable_ = value + 1 == parts_.size();
    }
    pin_stamp(const pin_stamp&) = delete;
    pin_stamp& operator=(const pin_stamp&) = delete;

    bool usable() const { return usable_; }

    void put(text_sink& out, const writing& w, const symbol& sym, std::size_t i,
             std::string& converted) const {
        const pin_request& given = sym.requested[i];
        const symbol_pin& pin = sym.pins[i];
        const std::string_view type = type_word(pin.type);
        const std::string_view shape = shape_of(given.shape).word;
        const std::string_view angle = angle_of(pin.orientation);
        const std::string_view name = pin_name_text(w, given.name, converted);
        const std::string_view number = pin_number_text(w, given.number);
        char* at = out.claim(text_.size() + type.size() + shape.size() + angle.size() +
                             3 * mm_room + 2 * (name.size() + number.size()));
        at = put_text(put_text(at, parts_[0]), type);
        at = put_text(put_text(at, parts_[1]), shape);
        at = write_mm(put_text(at, parts_[2]), pin.at.x);
        at = write_mm(put_text(at, parts_[3]), pin.at.y);
        at = put_text(put_text(at, parts_[4]), angle);
        at = write_mm(put_text(at, parts_[5]), sym.pin_length);
        at = put_escaped(put_text(at, parts_[6]), name);
        at = put_escaped(put_text(at, parts_[7]), number);
        out.commit(put_text(at, parts_[8]));
    }

private:
    std::string text_;
    std::array<std::string_view, 9> parts_;  // around the marks
    bool usable_ = false;
};

// The stamps of a symbol's shown and hidden pins, each made for the first
// pin that needs it.
struct pin_stamps {
    std::optional<pin_stamp> shown;
    std::optional<pin_stamp> hidden;
    std::string converted;  // a name turned into KiCad's notation
};

// A pin with alternates is printed list by list, as few have them.
void put_pin(list_printer& p, const writing& w, const symbol& sym, std::size_t i,
             pin_stamps& stamps) {
    if (!w.stamp_pins || !sym.alternates.of(i).empty()) return put_pin(p, w, sym, i);
    const bool visible = sym.pins[i].visible;
    std::optional<pin_stamp>& stamp = visible ? stamps.shown : stamps.hidden;
    if (!stamp) stamp.emplace(p, w, !visible);
    // The printer stands after the stamp's pin, as after this one; a pin's
    // text does not rest on what stood before it.
    if (!stamp->usable()) return put_pin(p, w, sym, i);
    stamp->put(p.sink(), w, sym, i, stamps.converted);
}

void put_body(list_printer& p, const writing& w, const symbol& sym, const rectangle& body) {
    p.open("rectangle", breaks);
    open_point(p, "start", body.start);
    p.close();
    open_point(p, "end", body.end);
    p.close();
    p.open("stroke", breaks);
    p.open("width");
    put_mm_item(p, sym.outline_width);
    p.close();
    p.open("type");
    p.item("default");
    p.close();
    if (w.dialect.stroke_color) {
        p.open("color");
        for (int i = 0; i < 4; ++i) p.item("0");
        p.close();
    }
    p.close();
    p.open("fill", breaks);
    p.open("type");
    p.item(sym.filled ? "background" : "none");
    p.close();
    p.close();
    p.close();
}

// Opens the sub-symbol of one unit, or of unit 0, which all units share.
void open_sub_symbol(list_printer& p, const writing& w, const std::string& name, int unit,
                     std::string_view unit_name = {}) {
    p.open("symbol", breaks);
    put_quoted(p.item(), name + '_' + std::to_string(unit) + "_1");
    if (w.dialect.unit_names && !unit_name.empty()) {
        p.open("unit_name", breaks);
        put_quoted(p.item(), unit_name);
        p.close();
    }
}

void open_symbol(list_printer& p, const writing& w, const std::string& name, const symbol& sym) {
    const kicad_dialect& d = w.dialect;
    p.open("symbol");
    put_quoted(p.item(), name);
    // KiCad leaves out an offset of 20 mils, its default.
    if (sym.pin_name_offset != 20) {
        p.open("pin_names");
        p.open("offset");
        put_mm_item(p, sym.pin_name_offset);
        p.close();
        p.close();
    }
    if (d.simulation) put_flag(p, "exclude_from_sim", false);
    put_flag(p, "in_bom", true);
    put_flag(p, "on_board", true);
    if (d.placement_flags) {
        put_flag(p, "in_pos_files", true);
        put_flag(p, "duplicate_pin_numbers_are_jumpers", false);
    }
}

void put_symbol(list_printer& p, const writing& w, const symbol& sym) {
    const std::string name = kicad_symbol_name(sym.name);
    open_symbol(p, w, name, sym);
    std::int32_t id = 0;
    for (const property& prop : properties_of(sym, w.dialect)) put_property(p, w, prop, id++);

    // One unit draws its body in unit 0, common to all units; each of
    // several draws its own beside its pins.
    const bool common = sym.units.size() == 1;
    if (common) {
        open_sub_symbol(p, w, name, 0);
        put_body(p, w, sym, sym.units[0].body);
        p.close();
    }
    const std::vector<std::uint32_t> saved = in_saved_order(sym, w.dialect.pins);
    pin_stamps stamps;
    auto next = saved.begin();
    for (std::size_t k = 0; k < sym.units.size(); ++k) {
        const std::uint16_t unit = static_cast<std::uint16_t>(k + 1);
        open_sub_symbol(p, w, name, unit, sym.units[k].name);
        if (!common) put_body(p, w, sym, sym.units[k].body);
        for (; next != saved.end() && sym.requested[*next].unit == unit; ++next)
            put_pin(p, w, sym, *next, stamps);
        p.close();
    }
    if (w.dialect.embedded_fonts) put_flag(p, "embedded_fonts", false);
    p.close();
}

void write_symbol(text_sink& out, const symbol& sym, const splice& at, bool stamp_pins) {
    const kicad_dialect& d = dialect_of(at.version);
    const writing w = {d, at.indent.empty() ? d.indent : at.indent,
                       at.version < literal_tilde_version, stamp_pins};
    if (at.break_before) out.end_line();
    // A replaced symbol keeps the indent that stood before the old one.
    if (!at.replaces) out << w.indent;
    list_printer printer(out, w.indent, d.laid_out);
    put_symbol(printer, w, sym);
    if (at.break_after) out.end_line();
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

void write_kicad_symbol(text_sink& out, const symbol& sym, const splice& at) {
    write_symbol(out, sym, at, true);
}

void write_kicad_symbol_by_list(text_sink& out, const symbol& sym, const splice& at) {
    write_symbol(out, sym, at, false);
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
