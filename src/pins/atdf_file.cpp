/*
 * Turns the elements of a device file, given one at a time, into the pins of one package. visit()
 * gathers variants, pinouts and signals, and leans on document order: a pin joins the latest
 * pinout, a signal the module and instance last entered. Once the elements are in, pins_of() picks
 * a pinout and joins its pads to the signals by exact pad name, so both sides are trimmed alike.
 * The pin types come from atdf_pad_type(), which judges by the pad's name alone.
 */
#include "pins/atdf_file.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/text.h"
#include "pins/pin_table.h"

namespace pinwright {

namespace {

// `prefix` followed by nothing but digits (none at all when `bare`).
bool numbered(std::string_view pad, std::string_view prefix, bool bare) {
    // With the prefix gone, "VCC" and "VCC2" both pass for VCC when `bare` is set, "VCCX" never.
    // The empty rest needs its own test, since all_of is true of no characters.
    if (!pad.starts_with(prefix)) return false;
    pad.remove_prefix(prefix.size());
    if (pad.empty()) return bare;
    return std::all_of(pad.begin(), pad.end(), is_ascii_digit);
}

std::string_view trimmed(std::string_view text) {
    // " PB0 " gives first 1 and last 3, so 3 - 1 + 1 = 3 bytes. The result is a view into `text`,
    // which must outlive it.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "TQFP32, QFN28, ...": the file's packages, as a message lists them.
std::string listed(const std::vector<atdf_file::pinout>& pinouts) {
    std::string text;
    for (const atdf_file::pinout& p : pinouts) {
        if (!text.empty()) text += ", ";
        text += p.name;
    }
    return text;
}

}  // namespace

char atdf_pad_type(std::string_view pad) {
    // Port pads such as PB5. "PEN" has the same start, but its N is no digit, so it goes on to the
    // named pads.
    if (pad.size() >= 3 && pad[0] == 'P' && pad[1] >= 'A' && pad[1] <= 'Z' &&
        numbered(pad.substr(2), "", false))
        return 'B';
    // The prefix is matched from the pad's first character, so AVCC is not found through VCC and
    // needs its own entry.
    for (std::string_view supply : {"GND", "AGND", "UGND", "VCC", "AVCC", "UVCC", "VDD", "AVDD"})
        if (numbered(pad, supply, true)) return 'W';
    static constexpr std::pair<std::string_view, char> named[] = {
        {"VBAT", 'W'},  {"RESET", 'I'}, {"XTAL1", 'I'}, {"XTAL2", 'O'},
        {"TOSC1", 'I'}, {"TOSC2", 'P'}, {"AREF", 'P'},  {"REF", 'P'},
        {"VBUS", 'I'},  {"PEN", 'I'},   {"NC", 'N'},    {"LCDCAP", 'P'},
        {"CAPL", 'P'},  {"CAPH", 'P'},  {"UCAP", 'P'},  {"VLCD", 'w'}};
    for (const auto& [name, type] : named)
        if (pad == name) return type;
    // Input-only pads of the converter; LCD segment and common drivers, and
    // the bias voltages the LCD driver makes.
    if (numbered(pad, "ADC", false)) return 'I';
    if (numbered(pad, "SEG", false) || numbered(pad, "COM", false)) return 'O';
    if (numbered(pad, "BIAS", false)) return 'w';
    // Names no rule matched, "ADC" without a number among them, are typed like port pads.
    return 'B';
}

std::optional<failure> atdf_file::visit(const xml_element& element) {
    const std::span<const std::string> up = element.ancestors;
    // An element without ancestors has no parent; back() must not be called on an empty span.
    const auto parent = [&](std::string_view name) { return !up.empty() && up.back() == name; };
    const std::string_view name = element.name;
    if (name == "variant" && parent("variants")) {
        variants.push_back({std::string(element.get("ordercode").value_or("")),
                            std::string(element.get("pinout").value_or(""))});
    } else if (name == "pinout" && parent("pinouts")) {
        const std::optional<std::string_view> called = element.get("name");
        if (!called) return rejection("a pinout without a name");
        pinouts.push_back({std::string(*called), {}});
    } else if (name == "pin" && parent("pinout") && !pinouts.empty()) {
        const std::optional<std::string_view> position = element.get("position");
        const std::optional<std::string_view> pad = element.get("pad");
        if (!position) return rejection("a pin without a position");
        if (!pad) return rejection("a pin without a pad");
        // The position is checked as written, not trimmed: "A1" passes, "A 1" is refused.
        if (!is_pin_number(*position)) return rejection("not a pin number: " + quoted(*position));
        pinouts.back().pins.push_back(
            {std::string(*position), std::string(trimmed(*pad)), element.offset});
    } else if (name == "module" && parent("peripherals")) {
        module = element.get("name").value_or("");
        // Forgets the previous module's instance, so that it cannot be credited with this module's
        // signals.
        instance.clear();
    } else if (name == "instance" && parent("module")) {
        instance = element.get("name").value_or("");
    } else if (name == "signal" && parent("signals") && up.size() >= 3 &&
               up[up.size() - 2] == "instance" && up[up.size() - 3] == "module") {
        // The size test above keeps these two lookups inside the span.
        const std::optional<std::string_view> pad = element.get("pad");
        // A signal of module PORT, or one without a pad, is passed over without refusing the file.
        if (!pad || module == "PORT") return std::nullopt;
        // One file writes a group "SCL ".
        std::string called(trimmed(element.get("group").value_or("")));
        // Group "ADC" with index "3" becomes "ADC3"; without an index the group stands alone.
        called += trimmed(element.get("index").value_or(""));
        signals.push_back({instance, std::move(called), std::string(trimmed(*pad))});
    }
    return std::nullopt;
}

std::optional<failure> atdf_file::pins_of(std::optional<std::string_view> package,
                                          std::vector<vendor_pin>& pins) const {
    if (pinouts.empty()) return rejection("no pinout in this device file");
    // Stays null whenever a package is asked for, even in a file of one pinout, so a wrong name is
    // still refused below.
    const pinout* chosen = pinouts.size() == 1 && !package ? &pinouts.front() : nullptr;
    if (!package && !chosen)
        return rejection("choose a package with --package: " + listed(pinouts));
    if (package) {
        std::string_view wanted = *package;
        // An order code is exchanged for its variant's pinout name; other text is left to match a
        // pinout directly.
        for (const variant& v : variants)
            if (equals_ignore_case(v.ordercode, wanted)) wanted = v.pinout;
        for (const pinout& p : pinouts)
            if (!chosen && equals_ignore_case(p.name, wanted)) chosen = &p;
        if (!chosen)
            return rejection("no package " + std::string(*package) + "; it has " + listed(pinouts));
    }

    // A name several instances give is named with its instance (TC0_OCA,
    // TC2_OCA), whatever their modules: TC0 and TC2 are modules TC8 and
    // TC8_ASYNC, and a bare OCA would stand for both.
    std::unordered_map<std::string_view, std::string_view> first_instance;
    std::unordered_set<std::string_view> shared;
    for (const signal& s : signals) {
        const auto [at, added] = first_instance.try_emplace(s.name, s.instance);
        // One instance giving a name on two pads does not make it shared.
        if (!added && at->second != s.instance) shared.insert(s.name);
    }
    std::unordered_map<std::string_view, std::vector<const signal*>> on_pad;
    for (const signal& s : signals) on_pad[s.pad].push_back(&s);

    // Reached only once a package is chosen, so a refusal leaves the caller's pins as they were.
    pins.clear();
    pins.reserve(chosen->pins.size());
    for (const pad_at& at : chosen->pins) {
        vendor_pin& pin =
            pins.emplace_back(vendor_pin{at.position, at.pad, atdf_pad_type(at.pad), {}, at.at});
        const auto found = on_pad.find(at.pad);
        if (found == on_pad.end()) continue;
        for (const signal* s : found->second) {
            if (shared.contains(s->name))
                pin.add_alternate(s->instance + "_" + s->name);
            else
                pin.add_alternate(s->name);
        }
    }
    return std::nullopt;
}

}  // namespace pinwright
