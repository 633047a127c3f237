#include "base/text.h"

#include <cstdint>
#include <cstring>

namespace pinwright {

std::string quoted(std::string_view text) {
    std::string result(1, '"');
    result += text;
    result += '"';
    return result;
}

bool holds_blank(std::string_view text) {
    for (char c : text)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return true;
    return false;
}

namespace {

bool continues(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
    };
    const unsigned lead = byte(0);
    if (lead >= 0x01 && lead <= 0x7F) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continues(byte(1)) ? 2 : 0;
    // The second byte's range rules out overlong forms (E0, F0),
    // surrogates (ED) and code points past U+10FFFF (F4).
    unsigned low = 0x80, high = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!continues(byte(k))) return 0;
    return length;
}

bool is_utf8(std::string_view text) {
    // Names are mostly ASCII: eight bytes at a time while each is 0x01 to
    // 0x7F, that is, none has its high bit set, before or after 1 is taken
    // from it. A table goes first by blocks the compiler vectorizes.
    constexpr std::size_t block = 256;
    std::size_t at = 0;
    for (; text.size() - at >= block; at += block) {
        unsigned char bits = 0;
        for (std::size_t i = at; i < at + block; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            bits |= byte | static_cast<unsigned char>(byte - 1);
        }
        if ((bits & 0x80) != 0) break;
    }
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        if (((word | (word - 0x0101010101010101u)) & 0x8080808080808080u) != 0) break;
    }
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) - 1u < 0x7Fu) {
            ++at;
            continue;
        }
        const std::size_t length = utf8_sequence(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string shown_bytes(std::string_view text, bool (*also)(unsigned char)) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_sequence(text, at);
        if (length != 0 && !(also && also(static_cast<unsigned char>(text[at])))) {
            shown.append(text.substr(at, length));
            at += length;
            continue;
        }
        constexpr char digits[] = "0123456789ABCDEF";
        const auto c = static_cast<unsigned char>(text[at++]);
        shown += "\\x";
        shown += digits[c >> 4];
        shown += digits[c & 15];
    }
    return shown;
}

}  // namespace pinwright
