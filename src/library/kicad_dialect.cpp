/*
 * Looks up kicad_dialects rows by file version or release, and lists the releases as text.
 */
#include "library/kicad_dialect.h"

namespace pinwright {

const kicad_dialect& dialect_of(std::int64_t version) {
    const kicad_dialect* chosen = &kicad_dialects[0];
    // Rows must ascend by version, as the last match wins: 20230101 passes 6, then 7, and stays
    // with 7.
    for (const kicad_dialect& d : kicad_dialects)
        if (version >= d.version) chosen = &d;
    return *chosen;
}

std::int64_t kicad_file_version(int release) {
    for (const kicad_dialect& d : kicad_dialects)
        if (d.release == release) return d.version;
    return 0;
}

int kicad_release(std::int64_t version) { return dialect_of(version).release; }

std::string kicad_releases(std::string_view between, std::string_view last) {
    std::string text;
    const std::size_t count = std::size(kicad_dialects);
    for (std::size_t k = 0; k < count; ++k) {
        // Of five rows only k = 4, before "10", takes `last`.
        if (k != 0) text += k + 1 == count ? last : between;
        text += std::to_string(kicad_dialects[k].release);
    }
    return text;
}

}  // namespace pinwright
