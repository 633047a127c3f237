#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pinwright {

// Overbar markup in pin names: the command line's and the legacy format's
// "~RESET", where each "~" toggles the bar, and KiCad 6's "~{RESET}".

// A legacy pin name in KiCad 6's overbar notation: "~" toggles an overbar,
// written "~{...}"; "~~" is a literal "~".
std::string kicad_pin_name(std::string_view name);

// Hands `shown` each byte of `name` that KiCad draws: a "~" and the braces
// of "~{...}" draw nothing.
template <class Shown>
void for_each_shown_byte(std::string_view name, Shown shown) {
    int open = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '~') {
            if (i + 1 < name.size() && name[i + 1] == '{') ++open, ++i;
            continue;
        }
        if (c == '}' && open > 0) {
            --open;
            continue;
        }
        shown(c);
    }
}

}  // namespace pinwright
