#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace pinwright {

// What was being done when the run had to stop: it decides the stream and
// the words the failure is shown with.
enum class failure_kind {
    rejected,      // the input says something the program refuses
    cannot_read,   // a pin table could not be read
    cannot_add,    // an existing library could not be read as one
    cannot_write,  // the library could not be written
};

// Why a run stopped, and where, when a place in a file is known.
struct failure {
    failure_kind kind = failure_kind::rejected;
    std::string reason;
    std::string file;      // empty when the reason names no file
    std::size_t line = 0;  // in `file`, counted from 1; 0 for none
};

// A refusal of the input that names no file.
inline failure rejection(std::string reason) {
    return {failure_kind::rejected, std::move(reason), {}, 0};
}

}  // namespace pinwright
