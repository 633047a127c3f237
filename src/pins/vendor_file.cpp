/*
 * Loads a pin file of whichever kind its content shows. The bytes go into list.table first; XML
 * then passes through the reader its root element selects and is copied into the list by publish,
 * while other text goes to the table parser, which reads list.table itself.
 */
#include "pins/vendor_file.h"

#include <utility>
#include <vector>

#include "pins/atdf_file.h"
#include "pins/pin_table.h"
#include "pins/st_pin_file.h"
#include "pins/xml.h"

namespace pinwright {

namespace {

constexpr std::string_view package_refusal = "--package needs a Microchip device file";

// The pins of the vendor's file `text`, or why it is refused. The readers'
// own state goes with the call, before the pins go into the pin list.
std::optional<failure> vendor_pins(std::string_view path, std::string_view text,
                                   std::optional<std::string_view> package,
                                   std::vector<vendor_pin>& pins) {
    enum class vendor { st, microchip } kind = vendor::st;
    st_pin_file st;
    atdf_file atdf;
    const auto visit = [&](const xml_element& element) -> std::optional<failure> {
        // Only the root has no ancestors, and it comes before its children, so kind is settled
        // before either reader sees an element. The root itself is passed on too.
        if (element.ancestors.empty()) {
            if (element.name == "Mcu")
                kind = vendor::st;
            else if (element.name == "avr-tools-device-file")
                kind = vendor::microchip;
            else
                return rejection(
                    "neither an STMicroelectronics MCU pin file nor a Microchip device file");
        }
        return kind == vendor::st ? st.visit(element) : atdf.visit(element);
    };
    if (std::optional<failure> failed = read_xml(path, text, visit)) return failed;
    if (kind == vendor::st) {
        // Tested only after the whole file has been read, so a failure in reading it is reported
        // first.
        if (package) return rejection(std::string(package_refusal));
        pins = std::move(st.pins);
    } else if (std::optional<failure> refused = atdf.pins_of(package, pins)) {
        // pins_of is not given the path, so the file's name is filled in here.
        refused->file = path;
        return refused;
    }
    if (pins.empty()) return rejection("no pins declared... use --help to get options");
    return std::nullopt;
}

std::optional<failure> read_vendor_file(std::string_view path,
                                        std::optional<std::string_view> package, pin_list& list) {
    std::vector<vendor_pin> pins;
    if (std::optional<failure> refused = vendor_pins(path, list.table, package, pins))
        return refused;
    // publish counts lines in list.table for its messages, so the bytes are dropped only after it
    // returns, whether or not it refused.
    std::optional<failure> refused = publish(path, list.table, pins, list);
    // Nothing views the file's bytes: every text of the pins is a copy.
    list.table = {};
    return refused;
}

}  // namespace

std::optional<failure> read_pin_file(std::FILE* in, std::string_view path, bool by_function,
                                     std::optional<std::string_view> package, pin_list& list) {
    // The list must start empty: publish reserves storage for this file's pins alone.
    list = {};
    if (std::optional<failure> failed = read_table_bytes(in, path, list.table)) return failed;
    if (looks_like_xml(list.table)) return read_vendor_file(path, package, list);
    if (package) return rejection(std::string(package_refusal));
    return parse_pin_table(path, by_function, list);
}

}  // namespace pinwright
