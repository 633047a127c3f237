#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pinwright {

// Collects lines and hands them to a file in large blocks. Without a file it
// keeps everything, which is how the formatter is tested.
class text_sink {
public:
    explicit text_sink(std::FILE* file = nullptr) : file_(file) {}

    text_sink& operator<<(std::string_view text) {
        buffer_.append(text);
        return *this;
    }
    text_sink& operator<<(char c) {
        buffer_.push_back(c);
        return *this;
    }
    text_sink& operator<<(std::int32_t value);

    void end_line();

    // Writes out what is buffered; false once any write has failed.
    bool flush();

    // errno of the first failed write, 0 while none has failed.
    int error() const { return error_; }

    std::string_view text() const { return buffer_; }

private:
    std::string buffer_;
    std::FILE* file_;
    int error_ = 0;
};

}  // namespace pinwright
