#include "library/text_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pinwright {

namespace {

constexpr std::size_t block_size = 64 * 1024;

}  // namespace

text_sink::text_sink(std::FILE* file)
    : buffer_(std::make_unique_for_overwrite<char[]>(block_size)), size_(block_size), file_(file) {}

void text_sink::make_room(std::size_t needed) {
    if (file_) flush();
    if (size_ - used_ >= needed) return;
    const std::size_t size = std::max(size_ * 2, used_ + needed);
    std::unique_ptr<char[]> larger = std::make_unique_for_overwrite<char[]>(size);
    if (used_ != 0) std::memcpy(larger.get(), buffer_.get(), used_);
    buffer_ = std::move(larger);
    size_ = size;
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
        if (std::fwrite(buffer_.get(), 1, used_, file_) != used_)
            error_ = errno != 0 ? errno : EIO;
    }
    if (file_) used_ = 0;
    return error_ == 0;
}

}  // namespace pinwright
