#include "cli/driver.h"

#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/pin_list.h"
#include "cli/pin_table.h"
#include "library/library_file.h"
#include "run_settings.h"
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

void print_help(const console& io) {
    std::fwrite(help_text.data(), 1, help_text.size(), io.out);
    std::fflush(io.out);
}

int reject(const console& io, std::string_view message) {
    say(io.out, message);
    return 1;
}

}  // namespace

int run(arguments args, const console& io) {
    const option_positions found = find_options(args);
    if (found.version != 0 && found.help == 0) {
        std::fwrite(version_line.data(), 1, version_line.size(), io.out);
        std::fflush(io.out);
        return 0;
    }
    if (found.quiet == 0) say(io.out, "");
    if (found.help != 0) {
        print_help(io);
        return 0;
    }

    run_settings settings;
    const options_outcome options = read_options(args, found, settings);
    if (!options.warning.empty()) say(io.out, options.warning);
    if (options.rejection) return reject(io, *options.rejection);

    pin_list pins;
    if (settings.pin_table) {
        if (settings.start < static_cast<int>(args.size()))
            return reject(io, "--pins cannot be used with pin arguments");
        if (const auto failure = read_pin_table(io.in, settings, pins)) {
            if (!failure->unreadable) return reject(io, failure->message);
            say(io.err,
                "Cannot read " + std::string(*settings.pin_table) + ": " + failure->message);
            return 1;
        }
    } else if (const auto rejection = read_pin_list(args, settings, pins)) {
        return reject(io, *rejection);
    }
    if (!settings.quiet) say(io.out, "Pins: " + std::to_string(settings.pins));

    const std::optional<symbol> sym = build_symbol(settings, pins.names(), pins.types);
    if (!sym)
        return reject(io, "Symbol too large: its coordinates would not fit the library format");

    if (!settings.quiet) say(io.out, "Saving library to: " + settings.libname);
    if (const auto failure = save_library(settings, *sym)) {
        say(io.err, (failure->unreadable ? "Cannot add to " : "Cannot write ") + settings.libname +
                        ": " + failure->reason);
        return 1;
    }
    return 0;
}

}  // namespace pinwright
