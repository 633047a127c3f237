// Pins grouped by function, as KiCad's librarians draw them: grounds along
// the bottom, positive supplies along the top, inputs, references and the
// system pins on the left, outputs on the right, ports and buses whole and
// in number order on one side, unconnected pins hidden inside.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/key_sort.h"
#include "base/memory.h"
#include "base/text.h"
#include "symbol/geometry.h"
#include "symbol/klc.h"
#include "symbol/overbar.h"
#include "symbol/pin_groups.h"
#include "symbol/pin_types.h"

namespace pinwright {

namespace {

// ---- Names, read as KiCad shows them and in upper case

constexpr std::string_view power_grounds[] = {"0V", "V-", "VNEG", "COM"};

constexpr std::string_view pads[] = {"EP", "PAD", "EPAD", "TAB", "SLUG"};

constexpr std::string_view reference_names[] = {"REF", "REF+", "REF-"};

constexpr std::string_view reference_stems[] = {"VREF", "REFIN", "REFOUT", "VCAP", "VCOM"};

// The name without overbar markup ("~{RESET}", "~RESET"), ASCII letters in
// upper case, into `out`, whose storage the next name reuses.
std::string_view upper_shown(std::string_view name, std::string& out) {
    if (std::none_of(name.begin(), name.end(),
                     [](char c) { return c == '~' || (c >= 'a' && c <= 'z'); }))
        return name;
    out.clear();
    for_each_shown_byte(name, [&](char c) { out.push_back(ascii_upper(c)); });
    return out;
}

// The first byte decides most comparisons, before any call to memcmp: a
// pin's name is matched against these lists once for every pin.
inline bool same(std::string_view name, std::string_view known) {
    return name.size() == known.size() && !name.empty() && name[0] == known[0] && name == known;
}

inline bool starts(std::string_view name, std::string_view stem) {
    return name.size() >= stem.size() && name[0] == stem[0] && name.starts_with(stem);
}

template <std::size_t n>
bool is_one_of(std::string_view name, const std::string_view (&names)[n]) {
    for (const std::string_view known : names)
        if (same(name, known)) return true;
    return false;
}

// "GND2", "GND_PAD": a stem and then a digit or "_", or the stem alone
// when `alone` allows it.
bool has_stem(std::string_view name, std::string_view stem, bool alone = false) {
    if (!starts(name, stem)) return false;
    if (name.size() == stem.size()) return alone;
    const char next = name[stem.size()];
    return next == '_' || (next >= '0' && next <= '9');
}

// Whether `part` stands anywhere in `name`: a loop over a name of a few
// bytes costs less than the library's search, which calls memchr.
bool holds(std::string_view name, std::string_view part) {
    for (std::size_t at = 0; at + part.size() <= name.size(); ++at)
        if (name[at] == part[0] && name.substr(at).starts_with(part)) return true;
    return false;
}

template <std::size_t n>
bool starts_with_any(std::string_view name, const std::string_view (&stems)[n]) {
    for (std::string_view stem : stems)
        if (starts(name, stem)) return true;
    return false;
}

bool is_reference(std::string_view name) {
    return is_one_of(name, reference_names) || starts_with_any(name, reference_stems);
}

// VSS, VEE and the same after one letter of a domain: AVSS, DVEE.
bool is_negative_rail(std::string_view name) {
    for (const std::string_view rail : {"VSS", "VEE"})
        if (starts(name, rail) || (name.size() > 3 && starts(name.substr(1), rail))) return true;
    return false;
}

// GND AGND DGND GNDA GNDD PGND VSS AVSS DVSS VSSA VEE V-, and GND or VSS
// then a digit or "_", whatever the pin's type. Every pin is held against
// them, by a few tests of its first bytes: a switch on the first letter
// would jump where the processor cannot foresee, pin after pin.
bool is_ground_name(std::string_view n) {
    if (n.starts_with("GND") || n.starts_with("VSS")) {
        if (n.size() == 3) return true;
        const char next = n[3];
        if (next == '_' || is_ascii_digit(next)) return true;
        return n.size() == 4 && (next == 'A' || (next == 'D' && n[0] == 'G'));
    }
    if (n.size() == 4 && (n[0] == 'A' || n[0] == 'D' || n[0] == 'P'))
        return n.substr(1) == "GND" || (n[0] != 'P' && n.substr(1) == "VSS");
    return n == "VEE" || n == "V-";
}

bool is_ground(std::string_view name, char type) {
    if (is_ground_name(name)) return true;
    if (type != 'P' && type != 'w' && type != 'W') return false;
    const bool holds_gnd = holds(name, "GND");
    if (type != 'W') return holds_gnd;
    if (holds_gnd || is_negative_rail(name) || name.starts_with("-V")) return true;
    if (is_one_of(name, power_grounds)) return true;
    // VS-, VH-; a reference's VREF- stays a reference.
    if (name.size() >= 3 && name.front() == 'V' && name.back() == '-') return !is_reference(name);
    for (std::string_view pad : pads)
        if (has_stem(name, pad, true)) return true;
    return false;
}

// Reset, boot, clock, debug and enable pins, which librarians draw left
// whatever the datasheet types them, by first letter: N?RST* N?RESET* MCLR*
// BOOT* XTAL* X[0-9]* OSC* EXTAL* CLK CLKIN CLKOUT NMI TEST TCK TMS TDI TDO
// TRST* SWD* SWCLK JTAG* PDI* UPDI PROG* EN ENABLE CE PWRON WAKE* HWB AREF.
bool is_system(std::string_view n) {
    switch (n.empty() ? '\0' : n[0]) {
        case 'A':
            return n == "AREF";
        case 'B':
            return n.starts_with("BOOT");
        case 'C':
            return n == "CE" || n == "CLK" || n == "CLKIN" || n == "CLKOUT";
        case 'E':
            return n == "EN" || n == "ENABLE" || n.starts_with("EXTAL");
        case 'H':
            return n == "HWB";
        case 'J':
            return n.starts_with("JTAG");
        case 'M':
            return n.starts_with("MCLR");
        case 'N':
            return n == "NMI" || n.starts_with("NRST") || n.starts_with("NRESET");
        case 'O':
            return n.starts_with("OSC");
        case 'P':
            return n == "PWRON" || n.starts_with("PDI") || n.starts_with("PROG");
        case 'R':
            return n.starts_with("RST") || n.starts_with("RESET");
        case 'S':
            return n == "SWCLK" || n.starts_with("SWD");
        case 'T':
            return n == "TEST" || n == "TCK" || n == "TMS" || n == "TDI" || n == "TDO" ||
                   n.starts_with("TRST");
        case 'U':
            return n == "UPDI";
        case 'W':
            return n.starts_with("WAKE");
        case 'X':
            return n.starts_with("XTAL") || (n.size() >= 2 && n[1] >= '0' && n[1] <= '9');
        default:
            return false;
    }
}

bool is_unconnected(std::string_view name) {
    return equals_ignore_case(name, "NC") || equals_ignore_case(name, "DNC") ||
           equals_ignore_case(name, "N.C.");
}

bool drives(char type) { return type == 'O' || type == 'T' || type == 'C' || type == 'E'; }

bool is_decimal(std::string_view number) {
    if (number.empty() || number[0] == '0') return false;
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- Where each pin goes

enum class place : std::uint8_t { left, right, top, bottom, shared, inside };

// The parts of an edge, in their order along it: the table's own pins,
// the system pins, the pins whose names have no number, the groups.
enum class part : std::uint8_t { table, system, plain, grouped };

place place_of(std::string_view name, char type) {
    if (type == 'N') return place::inside;
    if (is_ground(name, type)) return place::bottom;
    if (type == 'w') return place::right;
    if (type == 'W') return is_reference(name) ? place::left : place::top;
    if (type == 'I') return place::left;
    if (drives(type)) return place::right;
    return place::shared;
}

// A pin to place: its group and its place in it, its edge and the part
// of the edge. Sixteen bytes, as a unit may hold a million: the pin's
// number in its group is kept only as far as 32 bits hold it, and the
// rest of its name not at all, as few pins need them to be ordered.
struct entry {
    std::uint32_t pin;
    std::uint32_t group;   // into unit_groups::all
    std::uint32_t number;  // saturated at UINT32_MAX
    place where;
    part in;
    bool more;  // a name that goes on past its number, or a number past 32 bits
};

// Two pins of one group: by number, and where the entries cannot tell, by
// the whole of their names' groups.
int in_group_order(const entry& a, const entry& b, const symbol_request& request) {
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    if (!a.more && !b.more) return 0;
    return compare_in_group(group_of(request.pins[a.pin].name), group_of(request.pins[b.pin].name));
}

// The unit's groups, each with its place in group order: numbered groups
// of two or more pins first, then the rest, each by key in natural order.
struct unit_groups {
    struct group {
        pin_group first;
        std::uint32_t pins = 0;
        std::uint32_t rank = 0;
        bool port() const { return first.kind != group_kind::named && pins >= 2; }
    };
    std::vector<group> all;

    std::vector<std::uint32_t> order;  // kept from unit to unit
    // The bits a rank takes in edge_order: only those the count of groups
    // needs, not all 27 it may. The sort passes over the bits in which keys
    // differ, and the left edge's reversed ranks would otherwise differ in
    // all of theirs.
    std::uint64_t rank_mask = 0;
    // Every entry's number or-ed in: the order takes only the bits the
    // largest needs below the rank, so that few bits of it differ.
    std::uint32_t numbers = 0;
    bool any_more = false;  // some entry's name goes on past its number
    int number_bits = 0;

    void rank() {
        const int bits = std::min(27, static_cast<int>(std::bit_width(all.size())));
        rank_mask = (std::uint64_t{1} << bits) - 1;
        number_bits = std::bit_width(numbers);
        order.resize(all.size());
        for (std::uint32_t g = 0; g < order.size(); ++g) order[g] = g;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const group &x = all[a], &y = all[b];
            if (x.port() != y.port()) return x.port();
            if (const int c = natural_compare(x.first.key, y.first.key)) return c < 0;
            if (x.first.kind != y.first.kind) return x.first.kind < y.first.kind;
            return x.first.key < y.first.key;
        });
        for (std::uint32_t r = 0; r < order.size(); ++r) all[order[r]].rank = r;
    }
};

// Pins of one name and type that stand on one edge share the first one's
// place (S4.3): supplies, power outputs and passive pins, but not ball
// numbers, whose stacks KiCad's checker warns about.
bool may_stack(const symbol& sym, std::uint32_t i) {
    const char t = sym.pins[i].type;
    return (t == 'W' || t == 'w' || t == 'P') && is_decimal(sym.requested[i].number);
}

void stack_on(symbol& sym, std::uint32_t pin, std::uint32_t leader, unit_plan& plan) {
    plan.stacked.push_back({pin, leader});
    sym.pins[pin].visible = false;
    sym.pins[pin].type = 'P';
}

// Pins of one name and type, of one unit, on one side a table gives (or
// none).
struct namesake_key {
    std::string_view name;
    std::uint16_t unit;
    char type;
    char side;
    bool operator==(const namesake_key&) const = default;
};

struct namesake_hash {
    std::size_t operator()(const namesake_key& k) const {
        return std::hash<std::string_view>{}(k.name) ^
               (std::size_t{k.unit} << 16 | std::size_t{static_cast<unsigned char>(k.type)} << 8 |
                static_cast<unsigned char>(k.side));
    }
};

using first_of_name = std::unordered_map<namesake_key, std::uint32_t, namesake_hash>;

// The type a pin is drawn with; a pin the datasheet leaves unconnected
// takes no net (S4.6).
char type_of(const symbol_request& request, std::size_t i) {
    const pin_request& given = request.pins[i];
    if (given.type != 0) return given.type;
    if (is_unconnected(given.name)) return 'N';
    return classify_pin(given.name, request.auto_types);
}

// The first visible pin of each name and type in each unit: the one a
// hidden pin of the table stands on.
first_of_name visible_pins(const symbol_request& request) {
    first_of_name first;
    for (std::uint32_t i = 0; i < request.pins.size(); ++i) {
        const pin_request& given = request.pins[i];
        if (!given.hidden)
            first.emplace(namesake_key{given.name, given.unit, type_of(request, i), 0}, i);
    }
    return first;
}

std::optional<std::uint32_t> find(const first_of_name& first, const namesake_key& key) {
    const auto at = first.find(key);
    if (at == first.end()) return std::nullopt;
    return at->second;
}

// ---- The unit's pins, their groups and their order along an edge

// A table of values (indices) by a key the caller hashes and compares,
// open-addressed, that grows with the keys it holds, not with the pins
// that look them up: a unit of 100,000 pins has a few dozen groups. Its two
// blocks serve unit after unit, so that a unit takes no allocation of its
// own once one as large has been placed.
struct flat_index {
    struct slot {
        std::uint32_t value;  // 1 + the value, 0 for none
        std::uint32_t hash;   // kept to grow without the keys, and to pass
                              // over other keys without comparing them
    };
    std::vector<slot> slots, spare;
    std::size_t used = 0;

    void reset() {
        slots.assign(16, {});
        used = 0;
    }

    // The value of the key `same` recognises, after putting `value` in
    // its place when there is none.
    template <typename same_key>
    std::uint32_t find_or_add(std::size_t hash, same_key same, std::uint32_t value) {
        const auto h = static_cast<std::uint32_t>(hash);
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = h & mask;; at = (at + 1) & mask) {
            const slot s = slots[at];
            if (s.value == 0) {
                slots[at] = {value + 1, h};
                if (2 * ++used > slots.size()) grow();
                return value;
            }
            if (s.hash == h && same(s.value - 1)) return s.value - 1;
        }
    }

    // Twice the slots, each key moved to its place among them.
    void grow() {
        spare.assign(2 * slots.size(), {});
        const std::size_t mask = spare.size() - 1;
        for (const slot s : slots) {
            if (s.value == 0) continue;
            std::size_t at = s.hash & mask;
            while (spare[at].value != 0) at = (at + 1) & mask;
            spare[at] = s;
        }
        slots.swap(spare);
    }
};

// Group keys and names are a few bytes long: a loop over them costs less
// than a call to memcmp, and each pin is held against its group and its
// namesakes.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Eight bytes at a time, each word multiplied in and its high bits folded
// down, as the table takes the low ones: most names take one multiplication,
// not one a byte, and every pin's name and group key is hashed.
std::size_t hash_of(std::string_view text, std::size_t seed) {
    constexpr std::uint64_t odd = 0x9E3779B97F4A7C15u;
    std::uint64_t h = (seed + text.size()) * odd;
    std::size_t at = 0;
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        h = (h ^ word) * odd;
        h ^= h >> 32;
    }
    std::uint64_t tail = 0;
    for (; at < text.size(); ++at) tail = tail << 8 | static_cast<unsigned char>(text[at]);
    h = (h ^ tail) * odd;
    return h ^ h >> 32;
}

// The shared pins of one group: their places among all the shared pins in
// edge order.
struct run {
    std::size_t begin;
    std::size_t end;
    std::uint32_t group;
    std::size_t size() const { return end - begin; }
};

// Everything a unit's pins need to be placed and ordered. One serves every
// unit in turn, so that its storage is taken once, not once a unit.
struct unit_pins {
    large_vector<entry> entries;
    unit_groups groups;
    flat_index ids;    // of each group, by kind and key
    flat_index first;  // of each name and type, for stacking
    std::vector<run> runs;
    std::vector<std::uint32_t> on_side;  // pins of each group on a side
    std::vector<std::uint32_t> shared;   // shared pins of each group
    // The entries of the one group that may be cut, in its order.
    large_vector<std::uint32_t> cut_group, cut_spare;
    std::string upper;
    large_vector<entry> spare;  // for sort_on_edges
    unit_plan plan;             // of the unit being drawn

    void clear(std::size_t pins) {
        for (std::vector<std::uint32_t>& row : plan.rows) row.clear();
        plan.stacked.clear();
        // Only the pages a unit's stacked pins fill are touched, and the
        // list is never copied as it grows.
        plan.stacked.reserve(pins);
        plan.inside.clear();
        entries.clear();
        reserve_large(entries, pins);
        // The sort may hand its spare back as the entries: both hold the
        // unit.
        reserve_large(spare, pins);
        groups.all.clear();
        groups.numbers = 0;
        groups.any_more = false;
        ids.reset();
        first.reset();
        runs.clear();
    }

    void add(std::uint32_t pin, const pin_group& g, place where, part in) {
        const auto next = static_cast<std::uint32_t>(groups.all.size());
        const std::uint32_t id = ids.find_or_add(
            hash_of(g.key, static_cast<std::size_t>(g.kind)),
            [&](std::uint32_t known) {
                return groups.all[known].first.kind == g.kind &&
                       same_text(groups.all[known].first.key, g.key);
            },
            next);
        if (id == next) groups.all.push_back({g});
        ++groups.all[id].pins;
        const auto number =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(g.number, UINT32_MAX));
        entries.push_back({pin, id, number, where, in, !g.rest.empty() || number == UINT32_MAX});
        groups.numbers |= number;
        groups.any_more |= entries.back().more;
    }
};

// Edge by edge, and along an edge: the table's pins in its line order, then
// part by part, group by group (the left edge's groups in reverse order, so
// that it reads upward in group order), each group in its own order, and
// the pins in their own order last. All but that last is one number, so
// that sorting mostly compares integers: the edge, the part, then the
// table's line, or the group's rank and the pin's number in it (saturated;
// ties go to in_group_order).
std::uint64_t edge_order(const entry& e, const unit_groups& groups, const symbol_request& request) {
    const std::uint64_t rank_mask = groups.rank_mask;
    std::uint64_t key = static_cast<std::uint64_t>(e.where) << 61;
    key |= static_cast<std::uint64_t>(e.in) << 59;
    if (e.in == part::table) return key | request.line_of(e.pin);
    std::uint64_t rank = groups.all[e.group].rank & rank_mask;
    if (e.where == place::left && e.in == part::grouped) rank = rank_mask - rank;
    return key | rank << groups.number_bits | e.number;
}

bool needs_group_order(const entry& e) { return e.in != part::table && e.more; }

// Sorts the entries by their edge_order and, where it ties, by pin, which
// is the order they were added in. Ties of the order that the pins' own
// order cannot settle go by their names' groups in full.
void sort_on_edges(unit_pins& unit, const symbol_request& request) {
    sort_by_key(unit.entries, unit.spare,
                [&](const entry& e) { return edge_order(e, unit.groups, request); });
    if (!unit.groups.any_more) return;
    const std::span<entry> sorted = unit.entries;
    const auto in_full = [&](const entry& a, const entry& b) {
        const int c = in_group_order(a, b, request);
        return c != 0 ? c < 0 : a.pin < b.pin;
    };
    // One edge_order, told without making it again.
    const auto same_place = [&](const entry& a, const entry& b) {
        if (a.where != b.where || a.in != b.in) return false;
        if (a.in == part::table) return request.line_of(a.pin) == request.line_of(b.pin);
        return a.group == b.group && a.number == b.number;
    };
    for (std::size_t begin = 0; begin < sorted.size();) {
        std::size_t end = begin + 1;
        bool full = needs_group_order(sorted[begin]);
        for (; end < sorted.size() && same_place(sorted[begin], sorted[end]); ++end)
            full = full || needs_group_order(sorted[end]);
        if (full && end - begin > 1)
            std::sort(sorted.begin() + begin, sorted.begin() + end, in_full);
        begin = end;
    }
}

// One empty place between the parts of an edge, and between two groups of
// two or more pins.
void fill_row(std::span<const entry> on_edge, std::vector<std::uint32_t>& row) {
    // Each gap but those between the parts follows a group of two or more
    // pins, so a row never takes more than this: one allocation, not a chain.
    row.reserve(row.size() + on_edge.size() + on_edge.size() / 2 + 3);
    std::size_t previous_run = 0;
    for (std::size_t begin = 0; begin < on_edge.size();) {
        const entry& first = on_edge[begin];
        std::size_t end = begin + 1;
        while (end < on_edge.size() && on_edge[end].in == first.in &&
               (first.in == part::table || on_edge[end].group == first.group))
            ++end;
        if (begin != 0) {
            const bool new_part = on_edge[begin - 1].in != first.in;
            if (new_part || (previous_run >= 2 && end - begin >= 2)) row.push_back(gap);
        }
        for (std::size_t j = begin; j < end; ++j) row.push_back(on_edge[j].pin);
        previous_run = end - begin;
        begin = end;
    }
}

// ---- Sharing between left and right

// The places a run takes, with the empty place after a group of two or
// more pins.
std::size_t places(std::size_t pins) { return pins + (pins >= 2 ? 1 : 0); }

// The entries of the run's group that are shared, in its order: by number,
// then by the names' groups in full where that ties, then by pin.
void order_cut_group(unit_pins& unit, const run& r, const symbol_request& request) {
    large_vector<std::uint32_t>& order = unit.cut_group;
    order.clear();
    for (std::uint32_t i = 0; i < unit.entries.size(); ++i)
        if (const entry& e = unit.entries[i]; e.where == place::shared && e.group == r.group)
            order.push_back(i);
    sort_by_key(order, unit.cut_spare, [&](std::uint32_t i) { return unit.entries[i].number; });
    const auto in_full = [&](std::uint32_t a, std::uint32_t b) {
        const int c = in_group_order(unit.entries[a], unit.entries[b], request);
        return c != 0 ? c < 0 : a < b;
    };
    for (std::size_t begin = 0; begin < order.size();) {
        std::size_t end = begin + 1;
        bool full = unit.entries[order[begin]].more;
        for (; end < order.size() &&
               unit.entries[order[end]].number == unit.entries[order[begin]].number;
             ++end)
            full = full || unit.entries[order[end]].more;
        if (full && end - begin > 1) std::sort(order.begin() + begin, order.begin() + end, in_full);
        begin = end;
    }
}

// Where the shared pins, in order, are cut: those before go to the first
// side. Groups stay whole, but for one larger than half of all the side
// places, `split`, which is cut where its pins' names change: only its pins
// are put in order for it (unit.cut_group). The edges come out nearest in
// places; a tie gives the second side the more.
struct cut_place {
    std::size_t at;
    const run* split;  // or none
};

cut_place cut(std::span<const run> runs, unit_pins& unit, std::size_t first, std::size_t second,
              const symbol_request& request) {
    std::size_t total = first + second;
    for (const run& r : runs) total += places(r.size());
    std::size_t before = 0, after = total - first - second;
    std::size_t best = 0, best_gap = SIZE_MAX;
    const run* split = nullptr;
    const auto consider = [&](std::size_t at, std::size_t a, std::size_t b) {
        const std::size_t gap_between = a > b ? a - b : b - a;
        if (gap_between < best_gap) best = at, best_gap = gap_between;
    };
    for (const run& r : runs) {
        after -= places(r.size());
        consider(r.begin, first + before, second + after + places(r.size()));
        if (2 * r.size() > total) {
            split = &r;
            order_cut_group(unit, r, request);
            const std::span<const std::uint32_t> order = unit.cut_group;
            for (std::size_t m = 1; m < r.size(); ++m)
                if (in_group_order(unit.entries[order[m - 1]], unit.entries[order[m]], request) !=
                    0)
                    consider(r.begin + m, first + before + places(m),
                             second + after + places(r.size() - m));
        }
        before += places(r.size());
    }
    consider(runs.empty() ? 0 : runs.back().end, first + before, second);
    return {best, split};
}

// What the sharing goes by, in one pass over the unit: the places the
// left and right edges' own pins take, counting a gap per group, the right
// edge's pins, and the shared pins of each group.
struct own_edges {
    std::size_t left = 0, right = 0, right_pins = 0;
};

own_edges count_edges(unit_pins& unit) {
    own_edges count;
    unit.on_side.assign(2 * unit.groups.all.size(), 0);
    unit.shared.assign(unit.groups.all.size(), 0);
    for (const entry& e : unit.entries) {
        if (e.where == place::shared) {
            ++unit.shared[e.group];
        } else if (e.where == place::left) {
            count.left += 1 + (++unit.on_side[2 * e.group] == 2);
        } else if (e.where == place::right) {
            ++count.right_pins;
            count.right += 1 + (++unit.on_side[2 * e.group + 1] == 2);
        }
    }
    return count;
}

// The shared pins go to the left and right edges by group: every port to
// the right when the right edge keeps to 24 pins with them (ports right,
// inputs and references left, as KiCad draws an ATmega), else cut where the
// edges come out nearest, the first groups on the right but for banks,
// whose lowest goes left.
void share(unit_pins& unit, const symbol_request& request) {
    std::vector<run>& runs = unit.runs;
    const unit_groups& groups = unit.groups;
    const own_edges own = count_edges(unit);
    // The shared pins stand in edge order group by group, by rank.
    std::size_t shared = 0;
    for (const std::uint32_t g : groups.order)
        if (const std::uint32_t pins = unit.shared[g]; pins > 0) {
            runs.push_back({shared, shared + pins, g});
            shared += pins;
        }
    if (runs.empty()) return;
    const std::size_t left = own.left;
    std::size_t right = own.right;
    // The threshold counts pins, not the gaps between groups: an ATmega's
    // 23 port pins all go right, as KiCad draws it.
    std::size_t ports = 0, port_places = 0, port_pins = 0;
    for (; ports < runs.size() && groups.all[runs[ports].group].port(); ++ports) {
        port_places += places(runs[ports].size());
        port_pins += runs[ports].size();
    }
    std::size_t from = 0;
    if (ports > 0 && own.right_pins + port_pins <= 24) {
        from = ports < runs.size() ? runs[ports].begin : shared;
        right += port_places;
    } else {
        ports = 0;
    }
    const std::span<const run> rest = std::span<const run>(runs).subspan(ports);
    const bool banks_left =
        !rest.empty() && groups.all[rest[0].group].first.kind == group_kind::bank;
    const cut_place cut_at =
        cut(rest, unit, banks_left ? left : right, banks_left ? right : left, request);
    const std::size_t at = cut_at.at;
    const run* const split = cut_at.split;
    const place first = banks_left ? place::left : place::right;
    const place second = banks_left ? place::right : place::left;
    const auto side = [&](std::size_t k) {
        return k < from ? place::right : k < at ? first : second;
    };
    // A group goes whole to the side of its first place, but for the one cut.
    // The counts of shared pins are done with: their block now holds where
    // each group begins.
    std::vector<std::uint32_t>& begin_of = unit.shared;
    for (const run& r : runs) begin_of[r.group] = static_cast<std::uint32_t>(r.begin);
    for (entry& e : unit.entries)
        if (e.where == place::shared) e.where = side(begin_of[e.group]);
    if (split)
        for (std::size_t m = 0; m < unit.cut_group.size(); ++m)
            unit.entries[unit.cut_group[m]].where = side(split->begin + m);
}

// ---- Power-only units

// A unit of 8 or more pins that the rules would all send to the top and
// bottom edges: an FPGA's supply unit of hundreds of balls.
bool power_only(const large_vector<entry>& entries, std::size_t unit_pins) {
    if (unit_pins < 8 || entries.empty()) return false;
    return std::all_of(entries.begin(), entries.end(), [](const entry& e) {
        return e.in != part::table && (e.where == place::top || e.where == place::bottom);
    });
}

// Drawn down both sides, as KiCad's librarians draw such a unit: supplies
// and then grounds, each in natural name order, the first half on the left.
void draw_down_sides(const symbol& sym, large_vector<entry>& entries, unit_plan& plan) {
    std::sort(entries.begin(), entries.end(), [&](const entry& a, const entry& b) {
        if (a.where != b.where) return a.where == place::top;
        const int c = natural_compare(shown_name(sym.requested[a.pin].name),
                                      shown_name(sym.requested[b.pin].name));
        return c != 0 ? c < 0 : a.pin < b.pin;
    });
    const std::size_t half = (entries.size() + 1) / 2;
    for (std::size_t k = 0; k < entries.size(); ++k)
        plan.rows[k < half ? left_edge : right_edge].push_back(entries[k].pin);
}

// ---- One unit

// Pins of one name and type on one edge stack on the first, whether the
// rules or the table put them there.
void stack_namesakes(symbol& sym, unit_pins& unit, unit_plan& plan) {
    std::size_t kept = 0;
    for (const entry& e : unit.entries) {
        const symbol_pin& pin = sym.pins[e.pin];
        const std::string_view name = sym.requested[e.pin].name;
        if (!may_stack(sym, e.pin)) {
            unit.entries[kept++] = e;
            continue;
        }
        // By the edge: shared pins of one name go to one side together.
        const auto next = static_cast<std::uint32_t>(kept);
        const std::uint32_t leader = unit.first.find_or_add(
            hash_of(name, static_cast<std::size_t>(e.where) * 256u +
                              static_cast<unsigned char>(pin.type)),
            [&](std::uint32_t known) {
                const entry& k = unit.entries[known];
                return same_text(sym.requested[k.pin].name, name) &&
                       sym.pins[k.pin].type == pin.type && k.where == e.where;
            },
            next);
        if (leader != next) {
            stack_on(sym, e.pin, unit.entries[leader].pin, plan);
            --unit.groups.all[e.group].pins;
            continue;
        }
        unit.entries[kept++] = e;
    }
    unit.entries.resize(kept);
}

place side_asked(char side) {
    switch (side) {
        case 'L':
            return place::left;
        case 'R':
            return place::right;
        case 'T':
            return place::top;
        default:
            return place::bottom;
    }
}

// `visible` is made when the first hidden pin needs it: most symbols have none.
void arrange_unit(symbol& sym, const symbol_request& request, std::optional<first_of_name>& visible,
                  std::span<const std::uint32_t> pins, unit_pins& unit, unit_plan& plan) {
    unit.clear(pins.size());
    for (const std::uint32_t i : pins) {
        symbol_pin& pin = sym.pins[i];
        const pin_request& given = request.pins[i];
        pin.type = type_of(request, i);
        if (given.hidden && pin.type != 'N') {
            if (!visible) visible = visible_pins(request);
            if (const auto on = find(*visible, {given.name, given.unit, pin.type, 0})) {
                stack_on(sym, i, *on, plan);
                continue;
            }
        }
        const pin_group group = group_of(given.name);
        if (given.side != 0) {
            unit.add(i, group, side_asked(given.side), part::table);
            continue;
        }
        const std::string_view name = upper_shown(given.name, unit.upper);
        place where = place_of(name, pin.type);
        part in = part::grouped;
        if (where == place::inside) {
            pin.visible = false;
            plan.inside.push_back(i);
            continue;
        }
        if (where == place::shared && is_system(name)) {
            where = place::left;
            in = part::system;
        } else if ((where == place::left || where == place::right) &&
                   group.kind == group_kind::named) {
            in = part::plain;
        }
        unit.add(i, group, where, in);
    }
    if (power_only(unit.entries, pins.size())) return draw_down_sides(sym, unit.entries, plan);
    stack_namesakes(sym, unit, plan);
    unit.groups.rank();
    share(unit, request);
    sort_on_edges(unit, request);
    const std::span<const entry> sorted = unit.entries;
    for (std::size_t begin = 0; begin < sorted.size();) {
        const place where = sorted[begin].where;
        std::size_t end = begin + 1;
        while (end < sorted.size() && sorted[end].where == where) ++end;
        fill_row(sorted.subspan(begin, end - begin), plan.rows[static_cast<std::size_t>(where)]);
        begin = end;
    }
}

// Each unit is a block of its own, with its own grouping and stacking.
void arrange(symbol& sym, const symbol_request& request, unit_drawer& drawer) {
    const std::size_t units = std::max<std::size_t>(1, request.unit_names.size());
    // The pins unit by unit, each unit's in the symbol's order, in one block
    // rather than thousands of growing ones: unit k's from starts[k].
    std::vector<std::uint32_t> starts(units + 1, 0);
    for (const pin_request& pin : request.pins) ++starts[pin.unit];
    for (std::size_t k = 1; k <= units; ++k) starts[k] += starts[k - 1];
    // Where the pins come unit by unit, as most tables give them, unit k's
    // are the pins from starts[k] on, and only one unit's list is made at a
    // time: a list of all of them would be 4 bytes a pin at the peak.
    const bool in_units =
        std::is_sorted(request.pins.begin(), request.pins.end(),
                       [](const pin_request& a, const pin_request& b) { return a.unit < b.unit; });
    std::vector<std::uint32_t> by_unit;
    if (!in_units) {
        reserve_large(by_unit, sym.pins.size());
        by_unit.resize(sym.pins.size());
        std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
        for (std::uint32_t i = 0; i < sym.pins.size(); ++i)
            by_unit[next[request.pins[i].unit - 1u]++] = i;
    }
    std::vector<std::uint32_t> one_unit;
    std::optional<first_of_name> visible;
    unit_pins unit;
    for (std::size_t k = 0; k < units; ++k) {
        const std::uint32_t first = starts[k], count = starts[k + 1] - starts[k];
        if (in_units) {
            reserve_large(one_unit, count);
            one_unit.resize(count);
            std::iota(one_unit.begin(), one_unit.end(), first);
        }
        const std::span<const std::uint32_t> pins =
            in_units ? std::span<const std::uint32_t>(one_unit)
                     : std::span<const std::uint32_t>(by_unit).subspan(first, count);
        arrange_unit(sym, request, visible, pins, unit, unit.plan);
        if (!drawer.draw(sym, unit.plan)) return;
    }
}

}  // namespace

std::optional<std::size_t> lonely_hidden_pin(const symbol_request& request) {
    if (request.layout != symbol_layout::BLOCK) return std::nullopt;
    if (std::none_of(request.pins.begin(), request.pins.end(),
                     [](const pin_request& pin) { return pin.hidden; }))
        return std::nullopt;
    const first_of_name visible = visible_pins(request);
    for (std::size_t i = 0; i < request.pins.size(); ++i) {
        const pin_request& pin = request.pins[i];
        const char type = type_of(request, i);
        if (pin.hidden && type != 'N' && !find(visible, {pin.name, pin.unit, type, 0})) return i;
    }
    return std::nullopt;
}

const layout_rules block_layout = {nullptr, nullptr, nullptr, arrange, shown_characters};

}  // namespace pinwright
