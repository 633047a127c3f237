#include "library/text_sink.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pinwright {

namespace {

constexpr std::size_t block_size = 64 * 1024;
constexpr std::size_t large_block_size = 256 * 1024;
// A small library fits the first block whole, which is small enough to come
// from the heap the program starts with: a larger one took a run two system
// calls and a page more, to grow the heap and give it back.
constexpr std::size_t first_block_size = 16 * 1024;

// A save ends with a sync, which waits for the disk to take every byte. Once
// this many are in the file the disk is set to writing them meanwhile, so
// that a large library is mostly on it by then. The start is not waited
// for, nor its errors taken: the sync still sees every one.
constexpr std::size_t writeback_size = 1024 * 1024;

}  // namespace

text_sink::text_sink(std::FILE* file)
    : buffer_(std::make_unique_for_overwrite<char[]>(first_block_size)),
      size_(first_block_size),
      file_(file) {}

void text_sink::make_room(std::size_t needed) {
    std::size_t size = std::max(size_ * 2, used_ + needed);
    if (file_) {
        flush();
        // A file that outgrows the first block is a large one, and goes on
        // in larger blocks: each write costs the file system an update of
        // the file's times besides the copy.
        if (size_ >= std::max(needed, large_block_size)) return;
        size = std::max(needed, large_block_size);
    }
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
    if (flush()) write_out(text);
}

bool text_sink::flush() {
    if (file_ && error_ == 0 && used_ != 0) write_out({buffer_.get(), used_});
    if (file_) used_ = 0;
    return error_ == 0;
}

void text_sink::write_out(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        error_ = errno != 0 ? errno : EIO;
        return;
    }
    unsynced_ += text.size();
#ifdef SYNC_FILE_RANGE_WRITE
    if (unsynced_ >= writeback_size) {
        // The whole file: what is on the disk already costs nothing.
        ::sync_file_range(::fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
        unsynced_ = 0;
    }
#endif
}

}  // namespace pinwright
