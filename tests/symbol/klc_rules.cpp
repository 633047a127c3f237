/*
 * Measures a finished symbol against drawing rules and returns one line of text per breach, so an
 * empty string means none was found. One entry point derives the pin length from the longest pin
 * number and hands over to the other, which does the work. That one checks the body and fields
 * first, then the pins; both passes also return boxes for the visible texts, and a last pass
 * compares those boxes for overlaps and gaps.
 */
#include "symbol/klc_rules.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace pinwright::testing {

namespace {

// Needs x1 <= x2 and y1 <= y2, with y growing upwards. The edge is the body side a pin name
// belongs to and stays 0 for a field.
struct box {
    std::int64_t x1, y1, x2, y2;
    std::string what;
    char edge = 0;
};

// The comparisons are strict, so boxes that merely share a border do not overlap.
bool overlap(const box& a, const box& b) {
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

// UTF-8 characters as KiCad shows them: the overbar marker "~" and the
// braces of "~{...}" count nothing.
std::int64_t characters(std::string_view text) {
    // "~{CS}" counts 2: the marker and its brace are skipped together, and the closing brace is
    // dropped because one is open. A '}' with none open counts as a character. Bytes of the form
    // 10xxxxxx continue a UTF-8 character and are passed over.
    std::int64_t count = 0;
    int open = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '~' && i + 1 < text.size() && text[i + 1] == '{') {
            ++open;
            ++i;
        } else if (c == '}' && open > 0) {
            --open;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && c != '~') {
            ++count;
        }
    }
    return count;
}

// A negative value works too, since the remainder of an exact multiple is 0 for either sign.
bool on(std::int64_t value, std::int64_t step) { return value % step == 0; }

}  // namespace

// A pin points towards the body, so its edge is opposite to its direction: 'R' sits on the left.
char edge_of(const symbol_pin& pin) {
    switch (pin.orientation) {
        case 'R': return 'L';
        case 'L': return 'R';
        case 'D': return 'T';
        default: return 'B';
    }
}

std::string klc_breaches(const symbol& sym) {
    std::size_t longest_number = 0;
    for (const pin_request& pin : sym.requested) {
        std::size_t n = 0;
        for (char c : pin.number) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        longest_number = std::max(longest_number, n);
    }
    // Numbers of up to two characters call for 100, three for 150 and longer ones for 200. Without
    // pins the longest is 0, which also gives 100.
    return klc_breaches(sym, longest_number <= 2 ? 100 : longest_number == 3 ? 150 : 200);
}

namespace {

// S3: a body centred on the grid, its outline, and its fields; the boxes
// of the fields shown.
std::vector<box> body_breaches(const symbol& sym, std::ostream& out) {
    const rectangle body = sym.units[0].body;
    const std::int64_t hw = body.end.x, hh = body.end.y;
    if (body.start.x != -hw || body.start.y != -hh || hw <= 0 || hh <= 0)
        out << "S3.1 body not centred\n";
    if (!on(hw, 50) || !on(hh, 50)) out << "S3.1 corners off the 50 grid\n";
    if (sym.outline_width != 10 || !sym.filled) out << "S3.3 outline\n";
    if (sym.pin_name_offset != 20) out << "S3.6 pin-name offset " << sym.pin_name_offset << '\n';

    std::vector<box> fields;
    for (const symbol_field* f : {&sym.reference, &sym.value, &sym.footprint, &sym.datasheet}) {
        if (f->size != 50) out << "S3.2 field size " << f->size << '\n';
        if (f->vertical) out << "field " << f->text << " vertical\n";
        // Hidden fields still have their size and direction checked but take up no room.
        if (!f->visible) continue;
        const std::int64_t w = 50 * characters(f->text);
        // Text is taken as 50 wide per character. Three characters make 150, so centred on x = 0
        // they span -75 to 75.
        const std::int64_t x1 = f->justify == 'L' ? f->at.x : f->justify == 'R' ? f->at.x - w : f->at.x - w / 2;
        fields.push_back({x1, f->at.y - 25, x1 + w, f->at.y + 25, "field " + std::string(f->text)});
    }
    return fields;
}

// S4.1 and S4.6: each pin on the grid, of the length, reaching the body
// edge away from its corners; the boxes of the names shown.
std::vector<box> pin_breaches(const symbol& sym, std::int32_t length, std::ostream& out) {
    const std::int64_t hw = sym.units[0].body.end.x, hh = sym.units[0].body.end.y;
    std::set<std::pair<std::int32_t, std::int32_t>> points;
    std::vector<box> names;
    if (sym.pin_length != length) out << "S4.1 pin length " << sym.pin_length << '\n';
    for (std::size_t i = 0; i < sym.pins.size(); ++i) {
        const symbol_pin& pin = sym.pins[i];
        const std::int64_t x = pin.at.x, y = pin.at.y;
        const std::string which = "pin " + std::string(sym.requested[i].number) + ' ';
        if (!on(x, 100) || !on(y, 100)) out << "S4.1 " << which << "off the grid\n";
        // Hidden pins leave the loop before the point set, so several may share a point, and their
        // names get no box.
        if (!pin.visible) {
            const bool inside = x > -hw && x < hw && y > -hh && y < hh;
            if (pin.type == 'N' && !inside) out << which << "hidden no-connect outside the body\n";
            continue;
        }
        if (!points.insert({pin.at.x, pin.at.y}).second) out << which << "shares a point\n";
        // The pin runs from its point to the body edge, 100 clear of a corner.
        const std::int64_t along = pin.orientation == 'R' || pin.orientation == 'L' ? y : x;
        const std::int64_t half = pin.orientation == 'R' || pin.orientation == 'L' ? hh : hw;
        // Stays false for an orientation the switch does not know, so such a pin is reported. With
        // hw = 400 and length 200, an 'R' pin must start at x = -600.
        bool reaches = false;
        switch (pin.orientation) {
            case 'R': reaches = x + length == -hw; break;
            case 'L': reaches = x - length == hw; break;
            case 'D': reaches = y - length == hh; break;
            case 'U': reaches = y + length == -hh; break;
        }
        if (!reaches) out << which << "does not end on the body edge\n";
        if (along > half - 100 || along < -half + 100) out << which << "within 100 of a corner\n";

        const std::int64_t k = characters(sym.requested[i].name);
        if (k == 0) continue;
        // The name begins 20 inside the edge, the offset body_breaches demands. Four characters
        // reach 220, so with hw = 400 a left-edge name spans -380 to -180.
        const std::int64_t reach = 20 + 50 * k;
        box name{0, 0, 0, 0, which + "name", edge_of(pin)};
        switch (pin.orientation) {
            case 'R': name = {-hw + 20, y - 25, -hw + reach, y + 25, name.what, name.edge}; break;
            case 'L': name = {hw - reach, y - 25, hw - 20, y + 25, name.what, name.edge}; break;
            case 'D': name = {x - 25, hh - reach, x + 25, hh - 20, name.what, name.edge}; break;
            case 'U': name = {x - 25, -hh + 20, x + 25, -hh + reach, name.what, name.edge}; break;
        }
        if (name.x1 < -hw || name.x2 > hw || name.y1 < -hh || name.y2 > hh)
            out << which << "name beyond the body\n";
        names.push_back(name);
    }
    return names;
}

// No name meets another name or a field; facing names keep 100 apart.
void clearance_breaches(const std::vector<box>& names, const std::vector<box>& fields,
                        std::ostream& out) {
    for (std::size_t a = 0; a < names.size(); ++a) {
        for (std::size_t b = a + 1; b < names.size(); ++b) {
            const box& p = names[a];
            const box& q = names[b];
            if (overlap(p, q)) out << p.what << " over " << q.what << '\n';
            // Facing names on opposite edges keep 100 between them.
            const bool rows = p.y1 < q.y2 && q.y1 < p.y2;
            const bool columns = p.x1 < q.x2 && q.x1 < p.x2;
            const bool over_under = (p.edge == 'T' && q.edge == 'B') || (p.edge == 'B' && q.edge == 'T');
            // The larger lower bound minus the smaller upper bound is the gap between two boxes,
            // negative when they overlap. A top name from y = 100 and a bottom name up to y = 20
            // are 80 apart and get reported.
            if (over_under && columns && std::max(p.y1, q.y1) - std::min(p.y2, q.y2) < 100)
                out << p.what << " faces " << q.what << " closer than 100\n";
            // A side's name reaching under a top or bottom name keeps half a
            // text height below (or above) it, so the two never touch.
            const bool across = (p.edge == 'L' || p.edge == 'R') != (q.edge == 'L' || q.edge == 'R');
            // Requiring !rows leaves real overlaps to the check above. A side name from y = 75
            // over a bottom name ending at y = 70 has a gap of 5 and is reported.
            if (across && columns && !rows && std::max(p.y1, q.y1) - std::min(p.y2, q.y2) < 25)
                out << p.what << " touches " << q.what << '\n';
            const bool facing = (p.edge == 'L' && q.edge == 'R') || (p.edge == 'R' && q.edge == 'L');
            // With hw = 400, seven characters on both sides end at -30 and 30, a gap of 60, which
            // is too close; six on both leave 160.
            if (facing && rows && !columns && std::max(p.x1, q.x1) - std::min(p.x2, q.x2) < 100)
                out << p.what << " faces " << q.what << " closer than 100\n";
        }
        for (const box& f : fields)
            if (overlap(names[a], f)) out << names[a].what << " over " << f.what << '\n';
    }
}

}  // namespace

std::string klc_breaches(const symbol& sym, std::int32_t length) {
    // Both passes read units[0], so the count has to be settled before they run.
    if (sym.units.size() != 1) return "not one unit\n";
    std::ostringstream out;
    const std::vector<box> fields = body_breaches(sym, out);
    const std::vector<box> names = pin_breaches(sym, length, out);
    clearance_breaches(names, fields, out);
    return out.str();
}

}  // namespace pinwright::testing
