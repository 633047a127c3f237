/*
 * Maps a library's file version, or a release number, to a row of one constant table saying how
 * that KiCad writes symbols. Both lookups scan this table from oldest to newest, so its rows must
 * stay in ascending version order. Callers get a reference into the table, valid for the whole
 * run.
 */
#include "library/kicad_dialect.h"

#include "library/kicad_sym.h"

namespace pinwright {

namespace {

// Read from each release's writer and from libraries it saved.
constexpr kicad_dialect dialects[] = {
    {6, 20211014, "  ", false, true, true, false, false, false, false, false, false,
     pin_order::number_text, symbol_order::by_family, false},
    {7, 20220914, "  ", false, false, false, false, false, false, false, true, false,
     pin_order::number_text, symbol_order::by_family, true},
    {8, 20231120, "\t", true, false, false, true, true, false, false, true, false,
     pin_order::number_text, symbol_order::by_family, true},
    {9, 20241209, "\t", true, false, false, true, true, true, true, true, false,
     pin_order::position,
     symbol_order::by_depth, true},
    {10, 20251024, "\t", true, false, false, true, true, true, true, true, true,
     pin_order::number,
     symbol_order::by_depth, true},
};

// Adding a newer last row fails to compile until newest_kicad_version is raised to match.
static_assert(std::size(dialects) > 0 &&
              dialects[std::size(dialects) - 1].version == newest_kicad_version);

}  // namespace

const kicad_dialect& dialect_of(std::int64_t version) {
    const kicad_dialect* chosen = &dialects[0];
    // The last row not above `version` wins: 20230101 passes 6 and 7 and stays at 7, while 0 keeps
    // the first row.
    for (const kicad_dialect& d : dialects)
        if (version >= d.version) chosen = &d;
    return *chosen;
}

std::int64_t kicad_file_version(int release) {
    for (const kicad_dialect& d : dialects)
        if (d.release == release) return d.version;
    // Releases match exactly, so 11 gives 0, which dialect_of would take as KiCad 6.
    return 0;
}

int kicad_release(std::int64_t version) { return dialect_of(version).release; }

}  // namespace pinwright
