#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace pinwright {

struct xml_attribute {
    std::string_view name;
    std::string_view value;
};

// One start tag, as the reader meets it. Its texts live only for the call
// that is handed it.
struct xml_element {
    std::string_view name;
    std::span<const xml_attribute> attributes;
    // The names of the elements it stands in, the document's root first.
    std::span<const std::string> ancestors;
    std::size_t line = 0;

    // The value of the attribute `attribute`, or nothing when it has none.
    std::optional<std::string_view> get(std::string_view attribute) const;
};

// Called on every start tag in document order; a failure stops the read,
// and read_xml() names the document and the tag's line in it.
using xml_visitor = std::function<std::optional<failure>(const xml_element&)>;

// Reads the XML document `text` with expat and visits its elements. A
// document type or entity declaration is refused, so that nothing outside
// `text` is ever read and no entity grows without bound; a document that
// is not well-formed fails with expat's reason and line. `file` names the
// document in the failure.
std::optional<failure> read_xml(std::string_view file, std::string_view text,
                                const xml_visitor& visit);

// Whether `text` reads as XML rather than as lines of a table: its first
// byte after a byte-order mark and white space opens a tag.
bool looks_like_xml(std::string_view text);

}  // namespace pinwright
