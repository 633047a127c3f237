#include "cli/driver.h"

#include <new>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/run_settings.h"
#include "library/library_file.h"
#include "pins/pin_list.h"
#include "pins/vendor_file.h"
#include "symbol/symbol.h"

namespace pinwright {

namespace {

// Each message is flushed at once so a script reading the output sees it
// before the run goes on.
void say(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// Refusals of what the user asked go to standard output as the other
// messages do; failures to read or write a file go to standard error.
int report(const console& io, const failure& f) {
    std::string text;
    switch (f.kind) {
        case failure_kind::rejected:
            if (!f.file.empty()) {
                text = f.file;
                if (f.line != 0) text += " line " + std::to_string(f.line);
                text += ": ";
            }
            say(io.out, text + f.reason);
            return 1;
        case failure_kind::cannot_read:
            text = "Cannot read ";
            break;
        case failure_kind::cannot_add:
            text = "Cannot add to ";
            break;
        case failure_kind::cannot_write:
            text = "Cannot write ";
            break;
    }
    text += f.file + ": " + f.reason;
    if (f.line != 0) text += " (line " + std::to_string(f.line) + ")";
    say(io.err, text);
    return 1;
}

int reject(const console& io, std::string text) { return report(io, rejection(std::move(text))); }

int run_checked(arguments args, const console& io) {
    const found_options found = find_options(args);
    if (found.at("--version") != 0 && found.at("--help") == 0) {
        print(io.out, version_line);
        return 0;
    }
    if (found.at("--quiet") == 0) say(io.out, "");
    if (found.at("--help") != 0) {
        print(io.out, help_text());
        return 0;
    }

    run_settings settings;
    const options_outcome options = read_options(args, found, settings);
    if (!options.warning.empty()) say(io.out, options.warning);
    if (options.rejection) return report(io, *options.rejection);
    const bool pin_arguments = settings.start < static_cast<int>(args.size());
    if (settings.pin_table && pin_arguments)
        return reject(io, "--pins cannot be used with pin arguments");
    if (found.unknown != 0)
        return reject(io, "unknown option " +
                              quoted(args[static_cast<std::size_t>(found.unknown)]) +
                              "... use --help to get options");

    pin_list pins;
    if (const std::optional<failure> refused =
            settings.pin_table
                ? read_pin_file(io.in, *settings.pin_table, settings.type == symbol_layout::BLOCK,
                                settings.package, pins)
                : read_pin_list(args, settings.start, options_with_values(), pins))
        return report(io, *refused);
    if (!settings.quiet) {
        say(io.out, "Pins: " + std::to_string(pins.pins.size()));
        if (!pins.units.empty()) say(io.out, "Units: " + std::to_string(pins.units.size()));
    }

    const symbol_request request{
        settings.name,        settings.type,  pins.pins,    settings.auto_types,
        pins.max_name_strlen, settings.texts, settings.klc, pins.units};
    symbol sym;
    if (const std::optional<failure> refused = build_symbol(request, sym))
        return report(io, *refused);

    if (!settings.quiet) say(io.out, "Saving library to: " + settings.libname);
    const library_request library{settings.libname, settings.format, settings.add_to_library,
                                  settings.kicad_release};
    if (const std::optional<failure> failed = save_library(library, sym))
        return report(io, *failed);
    return 0;
}

}  // namespace

// A run too large for the memory ends as any other failure: said, status 1,
// and no file changed, as a library is only ever replaced by its last step.
int run(arguments args, const console& io) {
    try {
        return run_checked(args, io);
    } catch (const std::bad_alloc&) {
        say(io.err, "Out of memory: no file was changed");
        return 1;
    }
}

}  // namespace pinwright
