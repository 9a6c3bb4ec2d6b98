#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// The one place that turns text into file-system paths and back. Every path handed to a file
// function goes through resolve() first and so arrives absolute and normalised; paths shown to the
// user go through to_utf8(). Failures are exceptions with one wording across the program.
namespace harlix::host_path {

// UTF-8 text to a path. Empty text gives an empty path. Throws std::invalid_argument for a NUL
// byte or invalid UTF-8 and std::length_error for text longer than any resolvable path.
std::filesystem::path from_utf8(std::string_view text);

// A path as UTF-8 text for display, with forward slashes. Throws std::invalid_argument when the
// path's bytes are not valid UTF-8.
std::string to_utf8(const std::filesystem::path &path);

// The absolute, lexically normalised form of a path (against the current working folder). Links
// are not followed and the disk is not consulted. Throws std::invalid_argument for a NUL or invalid
// UTF-8 and std::length_error beyond PATH_MAX.
std::filesystem::path resolve(const std::filesystem::path &path);

// Windows builds take the extended-length prefix off here; on this platform paths have none.
std::filesystem::path strip_extended_prefix(const std::filesystem::path &path);

// Returns when the code is clear; otherwise throws std::runtime_error
// "<stem> (error <code>): <path>".
void throw_on_error(const char *stem, const std::filesystem::path &path, const std::error_code &code);

// True when the bytes form well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text) noexcept;

} // namespace harlix::host_path
