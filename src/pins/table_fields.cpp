#include "pins/table_fields.h"

#include <optional>

#include "base/text.h"

namespace pinwright {

namespace {

// What a field loses around it: spaces, and tabs where they separate
// nothing.
bool is_padding(char c, char separator) { return c == ' ' || (c == '\t' && separator != '\t'); }

// Where an unquoted field ends; its text loses the padding around it.
std::size_t plain_field(std::span<char> line, std::size_t begin, char separator,
                        std::string_view& field) {
    const std::string_view text(line.data(), line.size());
    const std::size_t end = find_byte(text, begin, separator);
    std::size_t last = end;
    while (last > begin && is_padding(text[last - 1], separator)) --last;
    field = text.substr(begin, last - begin);
    return end;
}

// Where a quoted field, opening at `begin`, ends; nothing when it is not
// closed or other text follows it.
std::optional<std::size_t> quoted_field(std::span<char> line, std::size_t begin, char separator,
                                        std::string_view& field, std::string_view& error) {
    std::size_t out = begin;
    std::size_t in = begin + 1;
    for (;; ++in) {
        if (in == line.size()) {
            error = "no closing quote";
            return std::nullopt;
        }
        if (line[in] == '"') {
            if (in + 1 == line.size() || line[in + 1] != '"') break;
            ++in;
        }
        line[out++] = line[in];
    }
    field = std::string_view(line.data() + begin, out - begin);
    for (++in; in < line.size() && is_padding(line[in], separator);) ++in;
    if (in < line.size() && line[in] != separator) {
        error = "text after a quoted field";
        return std::nullopt;
    }
    return in;
}

}  // namespace

// A table is split one way throughout, as the spreadsheet that wrote it
// did: at tabs when its first line holds a tab outside quotes, one that is
// not just trailing white space, else at commas.
char separator_of(std::string_view first_line) {
    const std::size_t end = first_line.find_last_not_of(" \t");
    bool quoted = false;
    for (std::size_t at = 0; end != std::string_view::npos && at < end; ++at) {
        if (first_line[at] == '"') quoted = !quoted;
        if (first_line[at] == '\t' && !quoted) return '\t';
    }
    return ',';
}

void split(std::span<char> line, char separator, fields& result) {
    result.count = 0;
    result.error = {};
    for (std::size_t begin = 0; result.count < result.field.size();) {
        while (begin < line.size() && is_padding(line[begin], separator)) ++begin;
        std::string_view& field = result.field[result.count];
        std::size_t end = 0;
        if (begin < line.size() && line[begin] == '"') {
            const std::optional<std::size_t> closed =
                quoted_field(line, begin, separator, field, result.error);
            if (!closed) return;
            end = *closed;
        } else {
            end = plain_field(line, begin, separator, field);
        }
        ++result.count;
        if (end == line.size()) break;
        begin = end + 1;
    }
}

}  // namespace pinwright
