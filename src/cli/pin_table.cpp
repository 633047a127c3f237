#include "cli/pin_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/scanner.h"
#include "symbol/pin_types.h"

namespace pinwright {

namespace {

// The type letter a table's field names, 0 for none given, or nothing for
// a field that names no type.
std::optional<char> pin_type(std::string_view field) {
    if (field.empty()) return '\0';
    return type_letter(field);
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

failure at_line(std::string_view file, std::size_t line, std::string what) {
    return {failure_kind::rejected, std::move(what), std::string(file), line};
}

// The lines of a table, each ending at LF, CR LF or a lone CR, whichever
// way the spreadsheet that wrote it ends them.
struct table_lines {
    std::string_view text;
    std::size_t at = 0;

    bool next(std::string_view& line) {
        if (at >= text.size()) return false;
        std::size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        line = text.substr(at, end - at);
        at = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
        return true;
    }
};

// Blank lines and comment lines hold no pin.
bool skipped(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos || line[first] == '#';
}

// A table larger than this is no pin list, and reading on would only
// fill the memory.
constexpr std::size_t largest_table = std::size_t{256} << 20;



}  // namespace

std::optional<failure> parse_pin_table(std::string_view file, pin_list& list) {
    std::string_view text = list.table;
    // Spreadsheets begin a UTF-8 export with a byte-order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // A number beyond the count of lines that may hold a pin can never be a
    // pin of a complete table, but it must still be caught when given twice.
    // Blank and comment lines hold none, and cost nothing.
    std::size_t line_count = 0;
    std::string_view line;
    for (table_lines lines{text}; lines.next(line);)
        if (!skipped(line)) ++line_count;
    std::vector<std::uint32_t> first_line(line_count + 1, 0);
    std::unordered_map<std::string_view, std::size_t> beyond;
    // Slots by number, for as many pins as there could be.
    list.pins.assign(line_count, {});
    std::size_t count = 0;
    std::size_t longest = 4;
    bool past_header = false;

    std::size_t number = 0;
    for (table_lines lines{text}; lines.next(line);) {
        ++number;
        if (skipped(line)) continue;
        // KiCad would drop a pin line it cannot read as UTF-8.
        if (line.find('\0') != std::string_view::npos) return at_line(file, number, "a NUL byte");
        if (!is_utf8(line)) return at_line(file, number, "not UTF-8 text");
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
        if (auto refusal = check_pin_name(name)) return rejection(*refusal);
        const std::optional<char> type = pin_type(f.count == 3 ? f.field[2] : std::string_view());
        if (!type) return at_line(file, number, "unknown pin type " + quoted(f.field[2]));

        if (value != 0 && value <= line_count) list.pins[value - 1] = {pin, name, *type};
        ++count;
        longest = std::max({longest, pin.size(), name.size()});
    }

    if (count == 0) return rejection("no pins declared... use --help to get options");
    for (std::size_t m = 1; m <= count; ++m)
        if (first_line[m] == 0)
            return failure{failure_kind::rejected, "no pin number " + std::to_string(m),
                           std::string(file)};
    // Every number from 1 to count has its line, so the slots beyond are empty.
    list.pins.resize(count);
    list.max_name_strlen = static_cast<std::int64_t>(longest);
    return std::nullopt;
}

std::optional<failure> read_pin_table(std::FILE* in, std::string_view path, pin_list& list) {
    const bool standard_input = path == "-";
    const auto unreadable = [&](int error) {
        return failure{failure_kind::cannot_read, std::strerror(error), std::string(path)};
    };
    const auto too_large = [&] {
        return failure{failure_kind::cannot_read, "larger than 256 MiB", std::string(path)};
    };
    std::FILE* file = standard_input ? in : std::fopen(std::string(path).c_str(), "rb");
    if (!file) return unreadable(errno);
    const auto close = [&] {
        if (!standard_input) std::fclose(file);
    };

    list = {};
    // A file's size is known, so its bytes go in one allocation.
    struct stat info;
    if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
        if (static_cast<std::uint64_t>(info.st_size) > largest_table) {
            close();
            return too_large();
        }
        list.table.reserve(static_cast<std::size_t>(info.st_size) + 1);
    }
    char block[65536];
    std::size_t n;
    errno = 0;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) {
        if (list.table.size() + n > largest_table) {
            close();
            return too_large();
        }
        list.table.append(block, n);
    }
    const int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    close();
    if (error != 0) return unreadable(error);
    return parse_pin_table(path, list);
}

}  // namespace pinwright
