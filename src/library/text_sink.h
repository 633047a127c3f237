#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "library/decimal.h"

namespace pinwright {

// Collects text and hands it to a file in large blocks, since a library of
// many pins is mostly the cost of its bytes. Without a file it keeps
// everything, which is how the formatter is tested.
class text_sink {
public:
    explicit text_sink(std::FILE* file = nullptr);

    text_sink& operator<<(std::string_view text) {
        if (text.size() > size_ - used_) make_room(text.size());
        // An empty view may hold no pointer at all, which memcpy must not see.
        if (!text.empty()) std::memcpy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
        return *this;
    }
    text_sink& operator<<(char c) {
        if (used_ == size_) make_room(1);
        buffer_[used_++] = c;
        return *this;
    }
    text_sink& operator<<(std::int32_t value) {
        commit(write_decimal(claim(decimal_room), value));
        return *this;
    }

    // Lines end in LF, or in CR LF or a lone CR to match a library written
    // that way.
    void use_line_end(bool crlf, bool cr_only) {
        cr_ = crlf || cr_only;
        lf_ = !cr_only;
    }
    void end_line() {
        if (cr_) *this << '\r';
        if (lf_) *this << '\n';
    }
    // The same into claimed room; returns the new end.
    char* end_line(char* at) const {
        if (cr_) *at++ = '\r';
        if (lf_) *at++ = '\n';
        return at;
    }

    // An empty sink without a file that ends its lines as this one does.
    text_sink aside() const {
        text_sink kept;
        kept.cr_ = cr_;
        kept.lf_ = lf_;
        return kept;
    }

    // For the kept parts of a large library: handed to the file as they
    // are, not copied through the buffer.
    void write_through(std::string_view text);

    // For a line whose length is bounded in advance: room for `size` bytes
    // to be filled through the returned pointer and handed back to commit().
    char* claim(std::size_t size) {
        if (size_ - used_ < size) make_room(size);
        return buffer_.get() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    // The end of the room claimed, which may reach past the size asked for:
    // a run of lines can fill it before claiming again.
    char* room_end() const { return buffer_.get() + size_; }

    // Writes out what is buffered; false once any write has failed.
    bool flush();

    // errno of the first failed write, 0 while none has failed.
    int error() const { return error_; }

    std::string_view text() const { return {buffer_.get(), used_}; }

private:
    void make_room(std::size_t needed);
    // Hands `text` to the file.
    void write_out(std::string_view text);

    // [0, used_) holds text not yet written. Left unset until written, so a
    // small run touches one page of it, not all of them.
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
    std::size_t used_ = 0;
    std::FILE* file_;
    std::size_t unsynced_ = 0;  // bytes written since the disk was last set to work
    int error_ = 0;
    bool cr_ = false;
    bool lf_ = true;
};

}  // namespace pinwright
