#include "symbol/symbol.h"

#include "symbol/pin_types.h"

namespace pinwright {

symbol_pin symbol_pins::operator[](std::size_t index) const {
    symbol_pin pin;
    pin.name = names_[index];
    pin.number = static_cast<std::int32_t>(index + 1);
    rules_->place_pin(body_, pin.number, pin.at);
    const char given = types_.empty() ? 0 : types_[index];
    pin.type = given != 0 ? given : classify_pin(pin.name, auto_types_);
    return pin;
}

std::optional<symbol> build_symbol(const run_settings& settings,
                                   std::span<const std::string_view> pin_names,
                                   std::span<const char> pin_types) {
    const std::optional<body_geometry> body = size_body(
        settings.type, static_cast<std::int64_t>(pin_names.size()), settings.max_name_strlen);
    if (!body) return std::nullopt;

    const layout_rules& rules = rules_for(settings.type);
    symbol result;
    result.name = settings.name;
    result.d = body->d;
    result.body_width = body->body_width;
    result.body_height = body->body_height;
    result.fields = rules.fields(*body);
    result.pins = symbol_pins(rules, *body, pin_names, pin_types, settings.auto_types);
    return result;
}

}  // namespace pinwright
