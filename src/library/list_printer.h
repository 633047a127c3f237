#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "library/text_sink.h"

namespace pinwright {

// Prints the lists of a KiCad symbol in either of KiCad's two layouts, so a
// writer says once what a symbol holds:
// - nested (KiCad 6 and 7): a list the writer marks as one that breaks
//   starts a line of its own; the others follow on their line;
// - one list a line (KiCad 8 and later, its newer formatter): every list
//   but the first starts a line of its own.
// Either way a line starts with one indent per list it is in, and a list
// whose last item started a line of its own closes on a line of its own.
// The first list's own indent is the caller's to write.
class list_printer {
public:
    list_printer(text_sink& out, std::string_view indent, bool one_list_a_line)
        : out_(&out), indent_(indent), one_list_a_line_(one_list_a_line) {}

    // "(head"; `breaks` matters only to the nested layout.
    void open(std::string_view head, bool breaks = false) {
        const bool own_line = open_ > 0 && (one_list_a_line_ || breaks);
        if (own_line) new_line(open_ + 1);
        // One claim for the blank, the parenthesis and the head: a symbol of
        // many pins opens a dozen lists a pin.
        char* at = out_->claim(head.size() + 2);
        if (open_ > 0 && !own_line) *at++ = ' ';
        *at++ = '(';
        for (const char c : head) *at++ = c;
        out_->commit(at);
        broke_[static_cast<std::size_t>(open_++)] = own_line;
        last_broke_ = false;
    }
    void close() {
        if (last_broke_) new_line(open_);
        *out_ << ')';
        last_broke_ = broke_[static_cast<std::size_t>(--open_)];
    }

    // Where the next item of the open list goes, after its blank: for
    // numbers and quoted strings written in place.
    text_sink& item() {
        *out_ << ' ';
        last_broke_ = false;
        return *out_;
    }
    void item(std::string_view text) { item() << text; }

    // Where the lists go, for lists printed aside and copied in whole.
    text_sink& sink() { return *out_; }

    // The text `print` prints through this printer, kept rather than
    // written, the printer then standing where that text leaves it: for
    // lists printed once and copied many times.
    template <class Print>
    std::string printed_aside(Print print) {
        text_sink aside = out_->aside();
        text_sink* const out = std::exchange(out_, &aside);
        print(*this);
        out_ = out;
        return std::string(aside.text());
    }

private:
    void new_line(int level) {
        out_->end_line();
        for (int i = 0; i < level; ++i) *out_ << indent_;
    }

    text_sink* out_;
    std::string_view indent_;
    bool one_list_a_line_;
    int open_ = 0;  // the lists open
    // For each open list, whether it started a line of its own; no symbol
    // nests deeper.
    std::array<bool, 16> broke_{};
    bool last_broke_ = false;  // the last item closed a list that did
};

}  // namespace pinwright
