#include "cli/driver.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/run_settings.h"
#include "library/library_file.h"
#include "pins/pin_list.h"
#include "pins/pin_table_text.h"
#include "pins/port_units.h"
#include "pins/vendor_file.h"
#include "symbol/symbol.h"

namespace pinwright {

namespace {

// The console as a run writes to it. Each message is flushed at once so a
// script reading the output sees it before the run goes on. A failed write
// to standard output (a full disk, a pipe whose reader is gone while
// SIGPIPE is ignored) does not stop the run, whose library may be saved
// already; its reason is kept for the end, as GNU tools report it.
class messages {
public:
    explicit messages(const console& io) : io_(io) {}
    void say(std::string_view line) { write(io_.out, line, true); }
    void print(std::string_view text) { write(io_.out, text, false); }
    void complain(std::string_view line) { write(io_.err, line, true); }
    std::FILE* in() const { return io_.in; }
    int out_error() const { return out_error_; }

private:
    void write(std::FILE* stream, std::string_view text, bool line) {
        errno = 0;
        std::fwrite(text.data(), 1, text.size(), stream);
        if (line) std::fputc('\n', stream);
        const bool failed = std::fflush(stream) != 0 || std::ferror(stream);
        if (failed && stream == io_.out && out_error_ == 0) out_error_ = errno != 0 ? errno : EIO;
    }
    const console& io_;
    int out_error_ = 0;
};

// Refusals of what the user asked go to standard output as the other
// messages do; failures to read or write a file go to standard error.
int report(messages& io, const failure& f) {
    std::string text;
    switch (f.kind) {
        case failure_kind::rejected:
            if (!f.file.empty()) {
                text = f.file;
                if (f.line != 0) text += " line " + std::to_string(f.line);
                text += ": ";
            }
            io.say(text + f.reason);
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
    io.complain(text);
    return 1;
}

int reject(messages& io, std::string text) { return report(io, rejection(std::move(text))); }

// The symbol of the pins read, saved to its library.
int draw_and_save(const run_settings& settings, const pin_list& pins, messages& io,
                  run_scope scope) {
    if (!settings.quiet) {
        io.say("Pins: " + std::to_string(pins.pins.size()));
        if (!pins.units.empty()) io.say("Units: " + std::to_string(pins.units.size()));
    }
    const symbol_request request{
        settings.name,  settings.type, pins.pins,  settings.auto_types, pins.max_name_strlen,
        settings.texts, settings.klc,  pins.units, pins.lines,          pins.alternates_by_pin()};
    symbol sym;
    if (std::optional<failure> refused = build_symbol(request, sym)) {
        // A refusal of a table's line names the table.
        if (refused->line != 0) refused->file = settings.pin_table.value_or("");
        return report(io, *refused);
    }

    if (!settings.quiet) io.say("Saving library to: " + settings.libname);
    const library_request library{.path = settings.libname,
                                  .format = settings.format,
                                  .add = settings.add_to_library,
                                  .kicad_release = settings.kicad_release,
                                  .ends_process = scope == run_scope::whole_process};
    if (const std::optional<failure> failed = save_library(library, sym))
        return report(io, *failed);
    return 0;
}

int run_checked(arguments args, messages& io, run_scope scope) {
    const found_options found = find_options(args);
    if (found.at("--version") != 0 && found.at("--help") == 0) {
        io.print(version_line);
        return 0;
    }
    // A table shown is all its output says, to be kept as a file.
    if (found.at("--quiet") == 0 && found.at("--print_table") == 0) io.say("");
    if (found.at("--help") != 0) {
        io.print(help_text());
        return 0;
    }

    run_settings settings;
    const options_outcome options = read_options(args, found, settings);
    if (!options.warning.empty()) io.say(options.warning);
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
                ? read_pin_file(io.in(), *settings.pin_table, settings.type == symbol_layout::BLOCK,
                                settings.package, pins)
                : read_pin_list(args, settings.start, options_with_values(), pins))
        return report(io, *refused);
    if (settings.print_table) {
        io.print(pin_table_text(pins));
        return 0;
    }
    // The legacy format has no place for them.
    if (!pins.alternates.empty() && settings.format == library_format::legacy)
        return report(io, {failure_kind::rejected, "alternates need a .kicad_sym library",
                           std::string(settings.pin_table.value_or("")), pins.alternates_line});
    if (settings.units_by_port) {
        if (!pins.units.empty()) return reject(io, "--units cannot be used with a unit column");
        if (const std::optional<failure> refused = split_by_port(pins)) return report(io, *refused);
    }
    return draw_and_save(settings, pins, io, scope);
}

}  // namespace

// A run too large for the memory ends as any other failure: said, status 1,
// and no file changed, as a library is only ever replaced by its last step.
int run(arguments args, const console& io, run_scope scope) {
    messages console_text(io);
    int status = 1;
    try {
        status = run_checked(args, console_text, scope);
    } catch (const std::bad_alloc&) {
        console_text.complain("Out of memory: no file was changed");
    }
    if (const int error = console_text.out_error()) {
        console_text.complain(std::string("pinwright: write error: ") + std::strerror(error));
        return 1;
    }
    return status;
}

}  // namespace pinwright
