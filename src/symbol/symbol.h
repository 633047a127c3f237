#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "run_settings.h"
#include "symbol/geometry.h"

namespace pinwright {

struct symbol_pin {
    std::string_view name;
    std::int32_t number = 0;
    pin_placement at;
    char type = 'P';
};

// The pins of a symbol, each placed and typed when it is read. A symbol of
// many pins then costs no memory per pin beyond its name and given type.
class symbol_pins {
public:
    symbol_pins() = default;
    symbol_pins(const layout_rules& rules, const body_geometry& body,
                std::span<const std::string_view> names, std::span<const char> types,
                bool auto_types)
        : rules_(&rules), body_(body), names_(names), types_(types), auto_types_(auto_types) {}

    std::size_t size() const { return names_.size(); }

    // Pin index + 1.
    symbol_pin operator[](std::size_t index) const;

    class iterator {
    public:
        iterator(const symbol_pins* pins, std::size_t index) : pins_(pins), index_(index) {}
        symbol_pin operator*() const { return (*pins_)[index_]; }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator!=(const iterator& other) const { return index_ != other.index_; }

    private:
        const symbol_pins* pins_;
        std::size_t index_;
    };
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

private:
    const layout_rules* rules_ = nullptr;
    body_geometry body_;
    std::span<const std::string_view> names_;
    std::span<const char> types_;  // empty, or per pin with 0 for "from the name"
    bool auto_types_ = false;
};

// One finished symbol: everything the library file says.
struct symbol {
    std::string_view name;
    std::int32_t d = 0;
    std::int32_t body_width = 0;
    std::int32_t body_height = 0;
    field_positions fields;
    symbol_pins pins;
};

// The symbol for pins 1..n named by `pin_names`, in the layout of
// settings.type. A pin's type is the one `pin_types` gives (when it is
// not empty and not 0), else classify_pin's. Both must outlive it.
// Nothing when the symbol's coordinates would go beyond what KiCad holds.
std::optional<symbol> build_symbol(const run_settings& settings,
                                   std::span<const std::string_view> pin_names,
                                   std::span<const char> pin_types = {});

}  // namespace pinwright
