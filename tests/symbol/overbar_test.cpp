#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "symbol/overbar.h"

namespace pinwright {
namespace {

// Each row as KiCad 6 converted it when importing a legacy library.
TEST(kicad_pin_name, converts_legacy_overbars_as_kicad_6_does) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "~"},
        {"~", "~"},
        {"~RESET", "~{RESET}"},
        {"a~b", "a~{b}"},
        {"~CS~", "~{CS}"},
        {"a~", "a~{}"},
        {"~~", "~"},
        {"a~~b", "a~b"},
        {"~~~", "~~{}"},
        {"x~~~y", "x~~{y}"},
        {"~a~~b~", "~{a~b}"},
        // A closing brace or parenthesis ends an overbar.
        {"~a}b", "~{a}}b"},
        {"~a)b", "~{a})b"},
        {"~}", "~{}}"},
        {"~a{b~", "~{a{b}"},
        // A name that looks converted already is kept whole.
        {"~{x", "~{x"},
        {"p~q~{r", "p~q~{r"},
        {"~~{x", "~~{x"},
        {"a~~{x~b", "a~~{x~b"},
        {"x{y", "x{y"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [legacy, kicad] : cases) EXPECT_EQ(kicad_pin_name(legacy), kicad) << legacy;
}

}  // namespace
}  // namespace pinwright
