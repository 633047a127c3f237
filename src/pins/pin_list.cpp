#include "pins/pin_list.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "base/memory.h"
#include "base/text.h"
#include "symbol/overbar.h"

namespace pinwright {

namespace {

std::int64_t longest(arguments pin_args) {
    std::size_t most = 4;
    for (std::string_view arg : pin_args) most = std::max(most, arg.size());
    return static_cast<std::int64_t>(most);
}

// The texts "1", "2", ... "count" one after the other in `text`, which holds
// them all from the start, so that views into it stay put. Each number is
// the one before it turned on as an odometer turns, which costs no
// division, and goes out by one fixed copy of the odometer rather than a
// copy of its length: the bytes past the number are overwritten by the
// next one, or land in the slack after the last. The room is left unset,
// as every byte of it is written before it is read.
class pin_numbers {
public:
    pin_numbers(std::size_t count, std::unique_ptr<char[]>& text) {
        std::size_t size = 0;
        for (std::size_t digits = 1, first = 1; first <= count; ++digits, first *= 10)
            size += digits * (std::min(count, first * 10 - 1) - first + 1);
        text = std::make_unique_for_overwrite<char[]>(size + copied);
        end_ = text.get();
        std::memset(odometer_, '0', sizeof odometer_);
    }

    std::string_view next() {
        char* digit = ones_ + 1;
        while (*--digit == '9') *digit = '0';
        if (digit < first_) first_ = digit;  // a new leading digit, 0 till now
        ++*digit;
        const auto length = static_cast<std::size_t>(ones_ + 1 - first_);
        char* const at = end_;
        std::memcpy(at, first_, copied);
        end_ = at + length;
        return {at, length};
    }

private:
    // More than the digits of any count of arguments.
    static constexpr std::size_t copied = 16;
    char* end_;
    // The number's digits end at ones_, with room for a copy from any of
    // them after it.
    char odometer_[2 * copied];
    char* const ones_ = odometer_ + copied - 1;
    char* first_ = ones_;  // "0" before the first turn
};

}  // namespace

std::optional<failure> check_unusual_pin_name(std::string_view name) {
    if (holds_blank(name)) return rejection("Pin name cannot contain white space: " + quoted(name));
    if (!is_utf8(name))
        return rejection("Pin name must be UTF-8 text: " + quoted(shown_bytes(name)));
    // KiCad drops a DEL from a name it reads; the other control bytes no
    // one can type in a schematic either.
    const auto control = [](char c) { return is_control(static_cast<unsigned char>(c)); };
    if (const auto at = std::find_if(name.begin(), name.end(), control); at != name.end())
        return rejection("Pin name cannot contain " + quoted(shown_bytes({at, 1}, is_control)) +
                         ": " + quoted(shown_bytes(name, is_control)));
    return std::nullopt;
}

std::optional<failure> order_alternates(std::span<pin_alternate> alternates,
                                        std::string_view pin_name) {
    struct keyed {
        std::string key;  // the name as KiCad writes it
        std::uint32_t given;
    };
    std::vector<keyed> keys;
    keys.reserve(alternates.size());
    for (const pin_alternate& alternate : alternates)
        keys.push_back({kicad_pin_name(alternate.name), static_cast<std::uint32_t>(keys.size())});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const keyed& a, const keyed& b) { return a.key < b.key; });
    const std::string own = kicad_pin_name(pin_name);
    std::optional<std::uint32_t> refused;
    bool repeated = false;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const bool again = k > 0 && keys[k].key == keys[k - 1].key;
        if ((again || keys[k].key == own) && (!refused || keys[k].given < *refused)) {
            refused = keys[k].given;
            repeated = again;
        }
    }
    if (refused) {
        const std::string_view name = alternates[*refused].name;
        return rejection("alternate " + std::string(name) +
                         (repeated ? " given twice" : " is the pin's own name"));
    }
    std::vector<pin_alternate> given(alternates.begin(), alternates.end());
    for (std::size_t k = 0; k < keys.size(); ++k) alternates[k] = given[keys[k].given];
    return std::nullopt;
}

bool reads_as_nonzero(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_c_space(text[i])) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (text[i] != '0') return true;
    return false;
}

std::optional<failure> read_pin_list(arguments args, int start, valued_options valued,
                                     pin_list& list) {
    const int argc = static_cast<int>(args.size());
    if (start >= argc) return rejection("no pins declared... use --help to get options");

    const arguments pin_args = args.subspan(static_cast<std::size_t>(start));
    list = {};
    const bool numbered = reads_as_nonzero(pin_args[0]);
    const std::size_t given = pin_args.size();
    const std::size_t count = numbered ? given / 2 : given;
    if (numbered && count * 2 != given) return rejection("Not all pins declared..");

    pin_numbers numbers(count, list.numbers);
    reserve_large(list.pins, count);
    if (!numbered) {
        // Every argument is a name here, so the longest is measured on the way.
        std::size_t most = 4;
        for (const std::string_view name : pin_args) {
            if (std::optional<failure> refusal = check_pin_name(name)) return refusal;
            most = std::max(most, name.size());
            list.pins.push_back({numbers.next(), name});
        }
        list.max_name_strlen = static_cast<std::int64_t>(most);
        return std::nullopt;
    }

    list.max_name_strlen = longest(pin_args);
    const std::vector<int> positions = number_positions(args, valued, static_cast<int>(count));
    for (std::size_t i = 1; i <= count; ++i) {
        const int k = positions[i];
        // A number standing last has no name after it.
        if (k == 0 || k + 1 >= argc)
            return rejection("Cannot find pin number: " + std::to_string(i) + "\nAborting...");
        const std::string_view name = args[static_cast<std::size_t>(k) + 1];
        if (std::optional<failure> refusal = check_pin_name(name)) return refusal;
        list.pins.push_back({numbers.next(), name});
    }
    return std::nullopt;
}

}  // namespace pinwright
