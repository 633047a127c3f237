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
            e.fold = words_of(fold);
            const text_words own = words_of(word);
            e.folded = {own.first | e.fold.first, own.last | e.fold.last};
        }
    }

    // The place in the list of the word `text` is, ASCII case ignored.
    constexpr std::optional<std::size_t> find(std::string_view text) const {
        if (text.empty() || text.size() > longest) return std::nullopt;
        const std::size_t slot = slots_[key(text)];
        if (slot == 0) return std::nullopt;
        // One compare of each word tells the word, as no byte loop does;
        // under 8 bytes the two are one.
        const entry& e = entries_[slot - 1];
        const text_words words = words_of(text);
        if ((words.first | e.fold.first) != e.folded.first) return std::nullopt;
        if (text.size() >= 8 && (words.last | e.fold.last) != e.folded.last) return std::nullopt;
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

    struct entry {
        text_words folded;  // the word's words, letters with 0x20 set
        text_words fold;    // 0x20 in each letter's byte
    };
    std::array<entry, N> entries_{};
    std::array<std::uint8_t, longest * 32> slots_{};  // 1 + a word's place, 0 for none
};

}  // namespace pinwright
