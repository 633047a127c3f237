/*
 * Turns a request into a finished symbol. A hidden pin with nothing to stand on is refused first;
 * then one of two drawing paths sets the body, the pins' places and their types. Only after that
 * are the field texts, footprint filters and alternates filled in, since they build on what the
 * drawing left in the result. The symbol views the request's pins and texts instead of copying
 * them.
 */
#include "symbol/symbol.h"

#include "base/memory.h"
#include "symbol/klc.h"
#include "symbol/pin_types.h"

namespace pinwright {

namespace {

// The layout's own geometry, sized by the pin count and the longest name.
std::optional<failure> draw_package(const symbol_request& request, const layout_rules& rules,
                                    symbol& result) {
    const std::optional<body_geometry> body =
        size_body(request.layout, static_cast<std::int64_t>(request.pins.size()),
                  request.max_name_strlen);
    if (!body) return beyond_reach();

    const field_positions fields = rules.fields(*body);
    // Clears whatever the caller's symbol held. It comes after the size check, so a refusal there
    // leaves the result as it was.
    result = {};
    result.name = request.name;
    result.requested = request.pins;
    result.reference = {{}, fields.reference, 60};
    result.value = {request.name, fields.name, 60, fields.name_orientation == 'V'};
    result.footprint = {{}, {}, 50, false, false};
    result.datasheet = {{}, {}, 50, false, false};
    const std::int32_t half_width = body->body_width / 2;
    const std::int32_t half_height = body->body_height / 2;
    result.units.push_back({{{-half_width, -half_height}, {half_width, half_height}}, {}});
    result.pin_length = body->pin_length;

    reserve_large(result.pins, request.pins.size());
    for (std::size_t i = 0; i < request.pins.size(); ++i) {
        const pin_request& given = request.pins[i];
        pin_placement at;
        // place_pin counts pins from 1, the request from 0.
        rules.place_pin(*body, static_cast<std::int64_t>(i) + 1, at);
        symbol_pin& pin = result.pins.emplace_back();
        pin.at = {at.x, at.y};
        pin.orientation = at.orientation;
        pin.type = given.type != 0 ? given.type : classify_pin(given.name, request.auto_types);
        pin.visible = !given.hidden;
    }
    return std::nullopt;
}

// KiCad stores the patterns one space apart, whatever ran between them.
std::vector<std::string_view> patterns(std::string_view filters) {
    std::vector<std::string_view> found;
    for (std::size_t begin = 0; begin < filters.size();) {
        // Without a further space find gives npos, which min turns into the end of the text. In
        // "A*  B*" the second space yields an empty run, which the next line drops.
        const std::size_t end = std::min(filters.find(' ', begin), filters.size());
        if (end > begin) found.push_back(filters.substr(begin, end - begin));
        begin = end + 1;
    }
    return found;
}

// Each pin's alternates, in the symbol's own storage and the request's runs,
// an alternate without a type taking the one the layout gave its pin. The
// layouts keep the request's pins in its order, pin for pin.
void add_alternates(const symbol_request& request, symbol& sym) {
    if (request.alternates.ends.empty()) return;
    // The request's alternates are read-only, so the types are filled in on a copy.
    sym.typed_alternates.assign(request.alternates.all.begin(), request.alternates.all.end());
    // `first` takes the finished pin's end before `i` moves on. With ends 2, 2, 5, pin 0 has
    // alternates 0 and 1, pin 1 none and pin 2 has 2 to 4.
    for (std::size_t i = 0, first = 0; i < sym.pins.size(); first = request.alternates.ends[i++])
        for (std::size_t k = first; k < request.alternates.ends[i]; ++k)
            if (sym.typed_alternates[k].type == 0) sym.typed_alternates[k].type = sym.pins[i].type;
    // `all` views this symbol's own vector, so that vector must not grow afterwards; `ends` still
    // belongs to the request.
    sym.alternates = {sym.typed_alternates, request.alternates.ends};
}

}  // namespace

std::optional<failure> build_symbol(const symbol_request& request, symbol& result) {
    if (const std::optional<std::size_t> lonely = lonely_hidden_pin(request)) {
        return failure{failure_kind::rejected,
                       "a hidden pin needs a visible pin named " +
                           std::string(request.pins[*lonely].name) + " to stand on",
                       {},
                       request.line_of(*lonely)};
    }
    const layout_rules& rules = rules_for(request.layout);
    // A layout without a place_pin has no geometry of its own and is drawn by draw_klc even when
    // `klc` is off.
    if (std::optional<failure> refused = request.klc || rules.place_pin == nullptr
                                             ? draw_klc(request, rules, result)
                                             : draw_package(request, rules, result))
        return refused;
    // These texts have to follow the drawing, as draw_package resets the whole symbol and leaves
    // them empty.
    result.reference.text = request.texts.reference;
    result.footprint.text = request.texts.footprint;
    result.datasheet.text = request.texts.datasheet;
    result.description = request.texts.description;
    result.keywords = request.texts.keywords;
    result.footprint_filters = patterns(request.texts.footprint_filters);
    // Needs the pins' final types, which an alternate of type 0 takes over.
    add_alternates(request, result);
    return std::nullopt;
}

}  // namespace pinwright
