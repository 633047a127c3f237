#include "library/text_sink.h"

#include <cerrno>
#include <charconv>

namespace pinwright {

namespace {

constexpr std::size_t block_size = 64 * 1024;

}  // namespace

text_sink& text_sink::operator<<(std::int32_t value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    buffer_.append(digits, end);
    return *this;
}

void text_sink::end_line() {
    buffer_.push_back('\n');
    if (file_ && buffer_.size() >= block_size) flush();
}

bool text_sink::flush() {
    if (file_ && error_ == 0 && !buffer_.empty()) {
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
            error_ = errno != 0 ? errno : EIO;
        buffer_.clear();
    }
    return error_ == 0;
}

}  // namespace pinwright
