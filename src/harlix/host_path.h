#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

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

// One entry of a directory walk: its resolved path and what lstat reported for it. Links are
// reported as links and never followed.
struct directory_entry {
    std::filesystem::path path;
    struct ::stat status {};

    bool is_directory() const noexcept { return S_ISDIR(status.st_mode); }
    bool is_symlink() const noexcept { return S_ISLNK(status.st_mode); }
    bool is_regular_file() const noexcept { return S_ISREG(status.st_mode); }
};

// A walk over the entries below a root folder, the root itself excluded. With Recursive, the walk
// is depth-first and yields a folder before its contents; links to folders are yielded but never
// entered. Entries come in the order the file system returns them. A failure ends the walk and is
// reported through the error code, which callers pass on to throw_on_error:
//
//     std::error_code error;
//     for (directory_range<true> walk(root, error);; walk.increment(error)) {
//         throw_on_error("cannot enumerate directory", root, error);
//         if (walk.at_end())
//             break;
//         inspect(walk.entry());
//     }
template <bool Recursive>
class directory_range
{
public:
    directory_range() = default; // the end of every walk

    // Opens the root (resolved first) and moves to its first entry. A root that cannot be opened
    // sets the error and gives the end.
    directory_range(const std::filesystem::path &root, std::error_code &error);

    bool at_end() const noexcept { return !m_state; }

    // The current entry; only valid while not at_end().
    const directory_entry &entry() const;

    // Moves to the next entry: first into the current entry when it is a folder to descend into
    // (Recursive, not a link, recursion not disabled for it), else to its next sibling, else up.
    // Clears the error first; a failure sets it and ends the walk.
    void increment(std::error_code &error);

    // Keeps the walk out of the current entry's contents on the next increment.
    void disable_recursion_pending() noexcept;

    struct state;

private:
    std::shared_ptr<state> m_state;
};

extern template class directory_range<true>;
extern template class directory_range<false>;

} // namespace harlix::host_path
