/*
 * Gathers small pieces into blocks, while large ones go straight to the file after a flush that
 * keeps the order.
 */
#include "library/text_sink.h"

#include <algorithm>
#include <cerrno>

namespace pinwright {

namespace {

constexpr std::size_t block_size = 64 * 1024;

}  // namespace

text_sink::text_sink(std::FILE* file) : buffer_(block_size, '\0'), file_(file) {}

void text_sink::make_room(std::size_t needed) {
    if (file_) flush();
    // With a file, the flush has just emptied the buffer, so only a piece larger than it makes it
    // grow.
    if (buffer_.size() - used_ < needed)
        buffer_.resize(std::max(buffer_.size() * 2, used_ + needed));
}

void text_sink::write_through(std::string_view text) {
    if (!file_ || text.size() < block_size) {
        *this << text;
        return;
    }
    if (!flush()) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        error_ = errno != 0 ? errno : EIO;
}

bool text_sink::flush() {
    if (file_ && error_ == 0 && used_ != 0) {
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, used_, file_) != used_)
            error_ = errno != 0 ? errno : EIO;
    }
    // Emptied even after a failed write, so later text is dropped instead of piling up.
    if (file_) used_ = 0;
    return error_ == 0;
}

}  // namespace pinwright
