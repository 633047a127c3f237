#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace pinwright {

// One start tag, as the reader meets it. Its texts live only for the call
// that is handed it.
struct xml_element {
    std::string_view name;
    // Names and values in turn, ending at a null, as expat hands them: most
    // are never asked for, so none is measured until it is.
    const char* const* attributes = nullptr;
    // The names of the elements it stands in, the document's root first.
    std::span<const std::string> ancestors;
    std::size_t offset = 0;  // of its '<' in the document; line_at() gives its line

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

// The line, counted from 1, of the byte at `offset` of `text`, each LF, CR
// LF or lone CR ending one as XML has it.
std::size_t line_at(std::string_view text, std::size_t offset);

// Whether `text` reads as XML rather than as lines of a table: its first
// byte after a byte-order mark and white space opens a tag.
bool looks_like_xml(std::string_view text);

}  // namespace pinwright
