#include "cli/pin_table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/scanner.h"

namespace pinwright {

namespace {

// KiCad's electrical type words and the legacy letters they are written as.
constexpr std::array<std::pair<std::string_view, char>, 11> type_words = {{
    {"input", 'I'},
    {"output", 'O'},
    {"bidirectional", 'B'},
    {"tri_state", 'T'},
    {"passive", 'P'},
    {"unspecified", 'U'},
    {"power_in", 'W'},
    {"power_out", 'w'},
    {"open_collector", 'C'},
    {"open_emitter", 'E'},
    {"no_connect", 'N'},
}};

// The type letter a table's field names, 0 for none given, or nullopt for
// a field that names no type. Letters keep their case: 'W' and 'w' differ.
std::optional<char> pin_type(std::string_view field) {
    if (field.empty()) return '\0';
    if (field.size() == 1 &&
        std::string_view("IOBTPUWwCEN").find(field[0]) != std::string_view::npos)
        return field[0];
    for (const auto& [word, letter] : type_words)
        if (equals_ignore_case(field, word)) return letter;
    return std::nullopt;
}

std::string_view trim_spaces(std::string_view field) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    return field;
}

// Up to four fields, split at tabs when the line holds one, else at commas;
// a fourth means too many.
struct fields {
    std::array<std::string_view, 4> field;
    std::size_t count = 0;
};

fields split(std::string_view line) {
    const char separator = line.find('\t') != std::string_view::npos ? '\t' : ',';
    fields result;
    for (std::size_t begin = 0; result.count < result.field.size();) {
        const std::size_t end = line.find(separator, begin);
        result.field[result.count++] = trim_spaces(line.substr(begin, end - begin));
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    return result;
}

bool is_pin_number(std::string_view text) {
    if (text.empty() || text[0] == '0') return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pieces of a message, one after the other.
std::string message(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

std::string at_line(std::string_view file, std::size_t line, std::string_view what) {
    return message({file, " line ", std::to_string(line), ": ", what});
}

}  // namespace

std::optional<std::string> parse_pin_table(std::string_view file, run_settings& settings,
                                           pin_list& pins) {
    const std::string_view text = pins.table;
    // A number beyond the line count can never be a pin of a complete table,
    // but it must still be caught when given twice.
    const std::size_t line_count =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::vector<std::uint32_t> first_line(line_count + 1, 0);
    std::unordered_map<std::string_view, std::size_t> beyond;
    // Slots by number, for as many pins as there could be.
    pins.found.assign(line_count, {});
    pins.types.assign(line_count, '\0');
    std::size_t count = 0;
    std::size_t longest = 4;
    bool past_header = false;

    std::size_t number = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        ++number;
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        begin = end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);

        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string_view::npos || line[first] == '#') continue;
        const fields f = split(line);
        if (!past_header) {
            past_header = true;
            if (equals_ignore_case(f.field[0], "number") || equals_ignore_case(f.field[0], "pin"))
                continue;
        }

        if (f.count < 2 || f.count > 3) return at_line(file, number, "expected number,name[,type]");
        const std::string_view pin = f.field[0];
        if (!is_pin_number(pin)) return at_line(file, number, "not a pin number: " + quoted(pin));
        std::size_t value = 0;
        if (pin.size() <= 9)
            for (char c : pin) value = value * 10 + static_cast<std::size_t>(c - '0');
        std::size_t seen = 0;
        if (value != 0 && value <= line_count) {
            seen = first_line[value];
            if (seen == 0) first_line[value] = static_cast<std::uint32_t>(number);
        } else {
            seen = beyond.emplace(pin, number).first->second;
            if (seen == number) seen = 0;
        }
        if (seen != 0)
            return at_line(file, number,
                           message({"pin number ", pin, " given twice (first on line ",
                                    std::to_string(seen), ")"}));
        const std::string_view name = f.field[1];
        if (auto refusal = check_pin_name(name)) return refusal;
        const std::optional<char> type = pin_type(f.count == 3 ? f.field[2] : std::string_view());
        if (!type) return at_line(file, number, "unknown pin type " + quoted(f.field[2]));

        if (value != 0 && value <= line_count) {
            pins.found[value - 1] = name;
            pins.types[value - 1] = *type;
        }
        ++count;
        longest = std::max({longest, pin.size(), name.size()});
    }

    if (count == 0) return "no pins declared... use --help to get options";
    for (std::size_t m = 1; m <= count; ++m)
        if (first_line[m] == 0) return message({file, ": no pin number ", std::to_string(m)});
    // Every number from 1 to count has its line, so the slots beyond are empty.
    pins.found.resize(count);
    pins.types.resize(count);
    settings.pins = static_cast<int>(count);
    settings.numbered = true;
    settings.max_name_strlen = static_cast<unsigned>(std::min<std::size_t>(longest, 0xffffffffu));
    return std::nullopt;
}

std::optional<table_failure> read_pin_table(std::FILE* in, run_settings& settings, pin_list& pins) {
    const std::string_view path = *settings.pin_table;
    const bool standard_input = path == "-";
    std::FILE* file = standard_input ? in : std::fopen(std::string(path).c_str(), "rb");
    if (!file) return table_failure{true, std::strerror(errno)};

    pins = {};
    // A file's size is known, so its bytes go in one allocation.
    std::error_code unknown;
    if (!standard_input) {
        const auto size = std::filesystem::file_size(path, unknown);
        if (!unknown) pins.table.reserve(static_cast<std::size_t>(size) + 1);
    }
    char block[65536];
    std::size_t n;
    errno = 0;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) pins.table.append(block, n);
    const int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    if (!standard_input) std::fclose(file);
    if (error != 0) return table_failure{true, std::strerror(error)};

    if (auto rejection = parse_pin_table(path, settings, pins))
        return table_failure{false, *rejection};
    return std::nullopt;
}

}  // namespace pinwright
