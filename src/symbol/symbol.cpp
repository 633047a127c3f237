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
    result = {};
    result.name = request.name;
    result.reference = {{}, fields.reference, 60};
    result.value = {request.name, fields.name, 60, fields.name_orientation == 'V'};
    result.footprint = {{}, {}, 50, false, false};
    result.datasheet = {{}, {}, 50, false, false};
    const std::int32_t half_width = body->body_width / 2;
    const std::int32_t half_height = body->body_height / 2;
    result.units.push_back({{{-half_width, -half_height}, {half_width, half_height}}, {}});

    reserve_large(result.pins, request.pins.size());
    for (std::size_t i = 0; i < request.pins.size(); ++i) {
        const pin_request& given = request.pins[i];
        pin_placement at;
        rules.place_pin(*body, static_cast<std::int64_t>(i) + 1, at);
        symbol_pin& pin = result.pins.emplace_back();
        pin.number = given.number;
        pin.name = given.name;
        pin.at = {at.x, at.y};
        pin.length = body->pin_length;
        pin.orientation = at.orientation;
        pin.type = given.type != 0 ? given.type : classify_pin(given.name, request.auto_types);
        pin.shape = given.shape;
        pin.visible = !given.hidden;
    }
    return std::nullopt;
}

// KiCad stores the patterns one space apart, whatever ran between them.
std::vector<std::string_view> patterns(std::string_view filters) {
    std::vector<std::string_view> found;
    for (std::size_t begin = 0; begin < filters.size();) {
        const std::size_t end = std::min(filters.find(' ', begin), filters.size());
        if (end > begin) found.push_back(filters.substr(begin, end - begin));
        begin = end + 1;
    }
    return found;
}

// Each pin's alternates, in the symbol's own storage, an alternate without a
// type taking the one the layout gave its pin. The layouts keep the
// request's pins in its order, pin for pin.
void add_alternates(const symbol_request& request, symbol& sym) {
    std::size_t count = 0;
    for (const pin_request& given : request.pins) count += given.alternates.size();
    if (count == 0) return;
    sym.alternates.reserve(count);
    for (std::size_t i = 0; i < sym.pins.size(); ++i) {
        const std::size_t first = sym.alternates.size();
        for (pin_alternate alternate : request.pins[i].alternates) {
            if (alternate.type == 0) alternate.type = sym.pins[i].type;
            sym.alternates.push_back(alternate);
        }
        sym.pins[i].alternates = std::span<const pin_alternate>(sym.alternates)
                                     .subspan(first, sym.alternates.size() - first);
    }
}

}  // namespace

std::optional<failure> build_symbol(const symbol_request& request, symbol& result) {
    if (const std::optional<std::size_t> lonely = lonely_hidden_pin(request)) {
        const pin_request& pin = request.pins[*lonely];
        return failure{
            failure_kind::rejected,
            "a hidden pin needs a visible pin named " + std::string(pin.name) + " to stand on",
            {},
            pin.line};
    }
    const layout_rules& rules = rules_for(request.layout);
    if (std::optional<failure> refused = request.klc || rules.place_pin == nullptr
                                             ? draw_klc(request, rules, result)
                                             : draw_package(request, rules, result))
        return refused;
    result.reference.text = request.texts.reference;
    result.footprint.text = request.texts.footprint;
    result.datasheet.text = request.texts.datasheet;
    result.description = request.texts.description;
    result.keywords = request.texts.keywords;
    result.footprint_filters = patterns(request.texts.footprint_filters);
    add_alternates(request, result);
    return std::nullopt;
}

}  // namespace pinwright
