#include "symbol/overbar.h"

namespace pinwright {

std::string kicad_pin_name(std::string_view name) {
    // Empty and a lone "~" both mean "no name" to either format.
    if (name.empty() || name == "~") return "~";
    std::string converted;
    converted.reserve(name.size() + 4);
    bool overbar = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const char next = i + 1 < name.size() ? name[i + 1] : '\0';
        if (c == '~') {
            // "~{" (also as the end of "~~{") looks already converted, and
            // KiCad then keeps the whole name as it is.
            if (next == '{' || (next == '~' && i + 2 < name.size() && name[i + 2] == '{'))
                return std::string(name);
            if (next == '~') {
                converted += '~';
                ++i;
            } else {
                converted += overbar ? "}" : "~{";
                overbar = !overbar;
            }
            continue;
        }
        if (overbar && (c == '}' || c == ')')) {
            converted += '}';
            overbar = false;
        }
        converted += c;
    }
    if (overbar) converted += '}';
    return converted;
}

}  // namespace pinwright
