#include "symbol/pin_groups.h"

#include <algorithm>
#include <cstddef>

#include "base/text.h"

namespace pinwright {

namespace {

std::size_t digits_from(std::string_view s, std::size_t at) {
    std::size_t end = at;
    while (end < s.size() && is_ascii_digit(s[end])) ++end;
    return end;
}

std::uint64_t value_of(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        value = value > (UINT64_MAX - d) / 10 ? UINT64_MAX : value * 10 + d;
    }
    return value;
}

// Digit runs without their leading zeros compare by length, then digit by
// digit.
int compare_numbers(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a[0] == '0') a.remove_prefix(1);
    while (b.size() > 1 && b[0] == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

// In a differential pair's names P stands before N.
int rank(char c, bool p_first) {
    const char u = ascii_upper(c);
    return p_first && u == 'P' ? 'N' * 2 - 1 : u * 2;
}

int natural(std::string_view a, std::string_view b, bool p_first) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_ascii_digit(a[i]) && is_ascii_digit(b[j])) {
            const std::size_t ei = digits_from(a, i), ej = digits_from(b, j);
            if (const int c = compare_numbers(a.substr(i, ei - i), b.substr(j, ej - j))) return c;
            i = ei;
            j = ej;
            continue;
        }
        const int x = rank(a[i], p_first), y = rank(b[j], p_first);
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

// "PA0", "PC13", "PB": P, letters, then a number: a port pin's own name.
bool is_port_pin(std::string_view part) {
    if (part.size() < 3 || ascii_upper(part[0]) != 'P') return false;
    std::size_t i = 1;
    while (i < part.size() && is_ascii_letter(part[i])) ++i;
    return i > 1 && i < part.size() && is_ascii_digit(part[i]);
}

bool starts_upper(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (ascii_upper(s[i]) != prefix[i]) return false;
    return true;
}

// IO_L1P_T0_34, MGTXRXP0_116: a bank's pin, by the name's first number.
bool bank_of(std::string_view s, pin_group& group) {
    if (!starts_upper(s, "IO") && !starts_upper(s, "MGT")) return false;
    const std::size_t underscore = s.rfind('_');
    if (underscore == std::string_view::npos || underscore + 1 >= s.size() ||
        digits_from(s, underscore + 1) != s.size())
        return false;
    std::size_t i = 0;
    while (!is_ascii_digit(s[i])) ++i;
    const std::size_t end = digits_from(s, i);
    group = {group_kind::bank, s.substr(underscore + 1), value_of(s.substr(i, end - i)),
             s.substr(end)};
    return true;
}

// Most names are ASCII letters and then digits to the end: GND1, PA3, VCC.
// Such a name holds no "/", no markup and no "_" (which a bank needs), and
// 19 digits cannot overflow, so one pass reads it as the general path does.
// False for any other name.
bool common_group(std::string_view name, pin_group& group) {
    std::size_t i = 0;
    while (i < name.size() && is_ascii_letter(name[i])) ++i;
    std::uint64_t number = 0;
    std::size_t end = i;
    for (; end < name.size() && is_ascii_digit(name[end]); ++end)
        number = number * 10 + static_cast<std::uint64_t>(name[end] - '0');
    if (end != name.size() || end - i > 19) return false;
    if (i == 0 || i == end)
        group = {group_kind::named, name, 0, {}};
    else
        group = {group_kind::numbered, name.substr(0, i), number, name.substr(end)};
    return true;
}

}  // namespace

std::string_view shown_name(std::string_view name) {
    if (name.starts_with("~{") && name.ends_with("}")) return name.substr(2, name.size() - 3);
    if (name.starts_with("~")) return name.substr(1);
    return name;
}

pin_group group_of(std::string_view name) {
    pin_group group;
    return common_group(name, group) ? group : general_group_of(name);
}

pin_group general_group_of(std::string_view name) {
    std::string_view s = name;
    // Every pin's name is searched, and most hold no "/": find_byte costs
    // less than a call to memchr on a few bytes.
    if (const std::size_t slash = find_byte(name, 0, '/'); slash != name.size()) {
        s = name.substr(0, slash);
        for (std::size_t begin = 0; begin <= name.size();) {
            const std::size_t end = std::min(name.find('/', begin), name.size());
            if (is_port_pin(shown_name(name.substr(begin, end - begin)))) {
                s = name.substr(begin, end - begin);
                break;
            }
            begin = end + 1;
        }
    }
    s = shown_name(s);
    pin_group group;
    if (bank_of(s, group)) return group;
    // The leading letters, "_" and ".", in one pass for both readings below.
    std::size_t i = 0;
    bool letters_only = true;
    for (; i < s.size(); ++i) {
        if (is_ascii_letter(s[i])) continue;
        if (s[i] != '_' && s[i] != '.') break;
        letters_only = false;
    }
    if (i == 0 || i == s.size() || !is_ascii_digit(s[i])) return {group_kind::named, s, 0, {}};
    const std::size_t end = digits_from(s, i);
    // P0.1, PIO0_1: letters, a number, "." or "_", a number, the port
    // numbered by the second.
    if (letters_only && end + 1 < s.size() && (s[end] == '.' || s[end] == '_') &&
        digits_from(s, end + 1) == s.size())
        return {group_kind::numbered, s.substr(0, end + 1), value_of(s.substr(end + 1)), {}};
    return {group_kind::numbered, s.substr(0, i), value_of(s.substr(i, end - i)), s.substr(end)};
}

int compare_in_group(const pin_group& a, const pin_group& b) {
    if (a.number != b.number) return a.number < b.number ? -1 : 1;
    return natural(a.rest, b.rest, true);
}

int natural_compare(std::string_view a, std::string_view b) { return natural(a, b, false); }

}  // namespace pinwright
