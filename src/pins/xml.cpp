#include "pins/xml.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace pinwright {

namespace {

struct xml_reader {
    XML_Parser parser;
    const xml_visitor& visit;
    std::vector<std::string> open;  // the names of the elements not yet closed
    std::optional<failure> refusal;
    std::size_t refused_at = 0;  // the offset of what is refused
    std::exception_ptr thrown;   // must not unwind through expat's C frames

    void refuse(failure why, std::size_t offset) {
        refusal = std::move(why);
        refused_at = offset;
        XML_StopParser(parser, XML_FALSE);
    }
    std::size_t offset() const { return static_cast<std::size_t>(XML_GetCurrentByteIndex(parser)); }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& reader = *static_cast<xml_reader*>(data);
    if (reader.refusal || reader.thrown) return;
    try {
        // An offset costs nothing, where expat counts lines by scanning to
        // the tag: only a refusal needs its line.
        const xml_element element{name, attributes, reader.open, reader.offset()};
        std::optional<failure> refused = reader.visit(element);
        // Pushed even when refused: expat may still close the element.
        reader.open.emplace_back(element.name);
        if (refused) reader.refuse(std::move(*refused), element.offset);
    } catch (...) {
        reader.thrown = std::current_exception();
        XML_StopParser(reader.parser, XML_FALSE);
    }
}

void XMLCALL on_end(void* data, const XML_Char*) {
    auto& reader = *static_cast<xml_reader*>(data);
    if (!reader.open.empty()) reader.open.pop_back();
}

void refuse_declaration(xml_reader& reader) {
    reader.refuse(rejection("not a plain XML file"), reader.offset());
}

void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    refuse_declaration(*static_cast<xml_reader*>(data));
}

void XMLCALL on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*) {
    refuse_declaration(*static_cast<xml_reader*>(data));
}

failure at_line(std::string_view file, std::size_t line, std::string reason) {
    return {failure_kind::rejected, std::move(reason), std::string(file), line};
}

}  // namespace

std::optional<std::string_view> xml_element::get(std::string_view attribute) const {
    // Compared without measuring each name first: strncmp stops at its end.
    for (const char* const* a = attributes; *a != nullptr; a += 2)
        if (std::strncmp(a[0], attribute.data(), attribute.size()) == 0 &&
            a[0][attribute.size()] == '\0')
            return a[1];
    return std::nullopt;
}

std::optional<failure> read_xml(std::string_view file, std::string_view text,
                                const xml_visitor& visit) {
    const std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                         XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    xml_reader reader{parser.get(), visit, {}, {}, 0, {}};
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
    XML_SetEntityDeclHandler(parser.get(), on_entity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    // expat copies what it is given into a buffer of its own: pieces of
    // 64 KiB keep that buffer small, where the whole file would double the
    // memory it takes.
    XML_Status status = XML_STATUS_OK;
    for (std::size_t at = 0; status == XML_STATUS_OK;) {
        const std::size_t piece = std::min<std::size_t>(text.size() - at, 64 * 1024);
        const bool last = at + piece == text.size();
        status = XML_Parse(parser.get(), text.data() + at, static_cast<int>(piece), last);
        at += piece;
        if (last) break;
    }
    if (reader.thrown) std::rethrow_exception(reader.thrown);
    if (reader.refusal) {
        reader.refusal->file = file;
        reader.refusal->line = line_at(text, reader.refused_at);
        return reader.refusal;
    }
    if (status != XML_STATUS_OK)
        return at_line(file, XML_GetCurrentLineNumber(parser.get()),
                       std::string("not XML: ") + XML_ErrorString(XML_GetErrorCode(parser.get())));
    return std::nullopt;
}

std::size_t line_at(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, offset);
    std::size_t line = 1;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == '\n') ++line;
        if (before[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++line;
    }
    return line;
}

bool looks_like_xml(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '<';
}

}  // namespace pinwright
