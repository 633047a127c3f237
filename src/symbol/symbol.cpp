#include "symbol/symbol.h"

#include "symbol/pin_types.h"

namespace pinwright {

std::optional<symbol> build_symbol(const run_settings& settings,
                                   std::span<const std::string_view> pin_names) {
    const std::optional<body_geometry> body =
        size_body(settings.type, static_cast<std::int64_t>(pin_names.size()),
                  settings.max_name_strlen);
    if (!body) return std::nullopt;

    const layout_rules& rules = rules_for(settings.type);
    symbol result;
    result.name = settings.name;
    result.d = body->d;
    result.body_width = body->body_width;
    result.body_height = body->body_height;
    result.fields = rules.fields(*body);
    result.pins.reserve(pin_names.size());
    std::int32_t number = 0;
    for (std::string_view name : pin_names) {
        ++number;
        result.pins.push_back(
            {name, number, rules.place_pin(*body, number), classify_pin(name, settings.auto_types)});
    }
    return result;
}

}  // namespace pinwright
