#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/text.h"

namespace pinwright {

// A fixed list of words, each found by its length and first letter, ASCII
// case ignored, then one compare: a table's lines each name a type or a
// shape, and a compare down the whole list for each cost more than the rest
// of the line. The words of one length must differ in their first letter,
// and none may be longer than 16 bytes; a list that breaks either does not
// compile.
template <std::size_t N>
class word_index {
    static_assert(N < 256, "a place in the list fits a byte");

public:
    consteval explicit word_index(const std::array<std::string_view, N>& words) {
        for (std::size_t i = 0; i < N; ++i) {
            const std::string_view word = words[i];
            // A throw in a consteval constructor stops the compile.
            if (word.empty() || word.size() > longest) throw "a word the index cannot hold";
            std::uint8_t& slot = slots_[key(word)];
            if (slot != 0) throw "two words of one length and first letter";
            slot = static_cast<std::uint8_t>(i + 1);
            // A letter's byte matches either case once 0x20 is set in both;
            // any other byte only itself.
            std::array<char, longest> folds{};
            for (std::size_t at = 0; at < word.size(); ++at)
                folds[at] = is_ascii_letter(word[at]) ? 0x20 : 0;
            const std::string_view fold(folds.data(), word.size());
            entry& e = entries_[i];
            e.fold = {ends(fold, 0), ends(fold, 1)};
            e.folded = {ends(word, 0) | e.fold[0], ends(word, 1) | e.fold[1]};
        }
    }

    // The place in the list of the word `text` is, ASCII case ignored.
    constexpr std::optional<std::size_t> find(std::string_view text) const {
        if (text.empty() || text.size() > longest) return std::nullopt;
        const std::size_t slot = slots_[key(text)];
        if (slot == 0) return std::nullopt;
        const entry& e = entries_[slot - 1];
        if ((ends(text, 0) | e.fold[0]) != e.folded[0] ||
            (ends(text, 1) | e.fold[1]) != e.folded[1])
            return std::nullopt;
        return slot - 1;
    }

private:
    static constexpr std::size_t longest = 16;

    // The low five bits of a letter are the same in either case; a byte
    // that is no letter may share them with one, which the compare in
    // find() tells apart.
    static constexpr std::size_t key(std::string_view word) {
        return (word.size() - 1) * 32 + (static_cast<unsigned char>(word[0]) & 31u);
    }

    // The bytes of `text` as two words, `half` 0 the first and 1 the last
    // of what the two cover between them, overlapping where it is shorter
    // than 16 bytes, as put_text() copies it: one compare of each tells
    // a word, which no byte loop does as fast.
    static constexpr std::uint64_t ends(std::string_view text, int half) {
        const std::size_t n = text.size();
        const std::size_t width = n >= 8 ? 8 : n >= 4 ? 4 : 0;
        if (width == 0) {  // n/2 and n-1 with 0: each byte of 1 to 3
            const std::size_t at = half == 0 ? 0 : n / 2;
            const std::size_t other = half == 0 ? n - 1 : n / 2;
            return byte(text, at) | byte(text, other) << 8;
        }
        const std::size_t at = half == 0 ? 0 : n - width;
        if (!std::is_constant_evaluated()) {
            std::uint64_t word = 0;
            if (width == 8) {
                std::memcpy(&word, text.data() + at, 8);
            } else {
                std::uint32_t half_word;
                std::memcpy(&half_word, text.data() + at, 4);
                word = half_word;
            }
            return word;
        }
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift =
                std::endian::native == std::endian::little ? i : width - 1 - i;
            word |= byte(text, at + i) << 8 * shift;
        }
        return word;
    }

    static constexpr std::uint64_t byte(std::string_view text, std::size_t at) {
        return static_cast<unsigned char>(text[at]);
    }

    struct entry {
        std::array<std::uint64_t, 2> folded{};  // the word's ends, letters with 0x20 set
        std::array<std::uint64_t, 2> fold{};    // 0x20 in each letter's byte
    };
    std::array<entry, N> entries_{};
    std::array<std::uint8_t, longest * 32> slots_{};  // 1 + a word's place, 0 for none
};

}  // namespace pinwright
