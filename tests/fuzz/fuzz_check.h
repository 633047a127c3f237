#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Runs the whole program on one fuzz input in a private folder made in
// `scratch`: the promise the run broke, or nothing.
std::optional<std::string> fuzz_check(
    const std::uint8_t* data, std::size_t size,
    const std::filesystem::path& scratch = std::filesystem::temp_directory_path());
