/*
 * Converts between UTF-8 text and POSIX paths, normalises paths without touching the disk, and
 * walks folders with descriptor-relative opens. from_utf8, to_utf8 and resolve reject invalid
 * UTF-8 through is_valid_utf8, and directory_range resolves its root first. A walk keeps a stack
 * of walk_frame objects, one per open folder, in shared state. increment first enters the current
 * entry when its recursion flag is set, then reads from the top frame and pops finished frames. It
 * drops the state at the end or on a failure, which at_end then reports.
 */
#include "host_path.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace harlix::host_path {
namespace {

constexpr const char *kNulMessage = "Path contains a NUL character";
constexpr const char *kLengthMessage = "Path exceeds the Windows extended-path limit";
constexpr const char *kUtf8Message = "Path is not valid UTF-8";

void requireUsableText(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        throw std::invalid_argument(kNulMessage);
    if (!is_valid_utf8(text))
        throw std::invalid_argument(kUtf8Message);
}

} // namespace

bool is_valid_utf8(std::string_view text) noexcept
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        // The lead byte decides the length and the smallest value that length may encode; a stray
        // continuation byte (80 to BF) or F8 to FF falls to the else and fails. Example: C0 80
        // decodes to 0, which is below 0x80, so the overlong form is rejected.
        if ((lead & 0xE0) == 0xC0) {
            length = 2; value = lead & 0x1F; minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3; value = lead & 0x0F; minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4; value = lead & 0x07; minimum = 0x10000;
        } else {
            return false;
        }
        if (end - p < length)
            return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i] & 0x3F);
        }
        // F4 90 80 80 decodes to 0x110000 and ED A0 80 decodes to 0xD800; both fail here.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        p += length;
    }
    return true;
}

std::filesystem::path from_utf8(std::string_view text)
{
    if (text.empty())
        return {};
    if (text.find('\0') != std::string_view::npos)
        throw std::invalid_argument(kNulMessage);
    if (text.size() >= PATH_MAX)
        throw std::length_error(kLengthMessage);
    if (!is_valid_utf8(text))
        throw std::invalid_argument(kUtf8Message);
    return std::filesystem::path(std::string(text));
}

std::string to_utf8(const std::filesystem::path &path)
{
    const std::string &text = path.native();
    if (!is_valid_utf8(text))
        throw std::invalid_argument(kUtf8Message);
    return text;
}

std::filesystem::path strip_extended_prefix(const std::filesystem::path &path)
{
    return path;
}

std::filesystem::path resolve(const std::filesystem::path &path)
{
    if (path.empty())
        return {};
    requireUsableText(path.native());
    std::filesystem::path absolute = path;
    if (!absolute.is_absolute()) {
        std::error_code code;
        const auto current = std::filesystem::current_path(code);
        if (code)
            throw std::runtime_error("Cannot resolve filesystem path (error " + std::to_string(code.value()) + ")");
        absolute = current / path;
    }
    std::filesystem::path normal = absolute.lexically_normal();
    // "a/." and "a/.." name a folder, not its contents: lexically_normal leaves a separator behind
    // ("a/"), which a trailing separator written by the caller keeps but a dot segment must not.
    const std::filesystem::path last = absolute.filename();
    // Example: "/a/b/.." normalises to "/a/" and is trimmed to "/a". "/." normalises to "/", which
    // the size check keeps. "/a/b/" from the caller has an empty filename, so it keeps its slash.
    if ((last == "." || last == "..") && normal.native().size() > 1 && normal.native().back() == '/')
        normal = normal.native().substr(0, normal.native().size() - 1);
    if (normal.native().size() >= PATH_MAX)
        throw std::length_error(kLengthMessage);
    return normal;
}

void throw_on_error(const char *stem, const std::filesystem::path &path, const std::error_code &code)
{
    if (!code)
        return;
    // A path whose bytes are not UTF-8 makes to_utf8 throw std::invalid_argument here instead of
    // the runtime_error.
    const std::string shown = to_utf8(path);
    throw std::runtime_error(std::string(stem) + " (error " + std::to_string(code.value()) + "): " + shown);
}

// One open folder of a walk. The stream is opened relative to its parent's descriptor with
// O_NOFOLLOW, so a folder swapped for a link between lstat and open is refused, not entered.
struct walk_frame {
    std::filesystem::path folder;
    DIR *stream = nullptr;

    walk_frame(std::filesystem::path f, DIR *d) : folder(std::move(f)), stream(d) {}
    walk_frame(const walk_frame &) = delete;
    walk_frame &operator=(const walk_frame &) = delete;
    ~walk_frame()
    {
        if (stream)
            ::closedir(stream);
    }
};

template <bool Recursive>
struct directory_range<Recursive>::state {
    std::vector<std::unique_ptr<walk_frame>> frames;
    directory_entry current;
    bool recursion_pending = false;
};

namespace {

std::error_code last_error(int fallback = EIO)
{
    // Falls back to EIO when a call failed without setting errno, so a failure never yields a
    // clear code.
    return std::error_code(errno ? errno : fallback, std::generic_category());
}

DIR *open_stream(int parent, const char *name, std::error_code &error)
{
    const int descriptor = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        error = last_error();
        return nullptr;
    }
    DIR *stream = ::fdopendir(descriptor);
    // errno is captured before close, which could overwrite it; the descriptor is closed only when
    // fdopendir did not take it over.
    if (!stream) {
        error = last_error();
        ::close(descriptor);
    }
    return stream;
}

// Reads the next entry other than "." and ".." from the top frame. Returns false at the end of
// that folder or on failure (error set).
template <typename State>
bool read_next(State &walk, std::error_code &error)
{
    walk_frame &top = *walk.frames.back();
    for (;;) {
        // readdir returns null both at the end and on failure; clearing errno first is what tells
        // the two apart.
        errno = 0;
        const dirent *found = ::readdir(top.stream);
        if (!found) {
            if (errno)
                error = last_error();
            return false;
        }
        const char *name = found->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        walk.current.path = top.folder / name;
        // AT_SYMLINK_NOFOLLOW makes a link report as a link, so is_directory is false for it and
        // recursion never starts there.
        if (::fstatat(::dirfd(top.stream), name, &walk.current.status, AT_SYMLINK_NOFOLLOW) != 0) {
            error = last_error();
            return false;
        }
        return true;
    }
}

} // namespace

template <bool Recursive>
directory_range<Recursive>::directory_range(const std::filesystem::path &root, std::error_code &error)
{
    error.clear();
    const std::filesystem::path folder = resolve(root);
    // With an absolute folder, openat ignores AT_FDCWD; O_NOFOLLOW refuses a root whose last
    // component is a link.
    DIR *stream = open_stream(AT_FDCWD, folder.c_str(), error);
    if (!stream)
        return;
    m_state = std::make_shared<state>();
    m_state->frames.push_back(std::make_unique<walk_frame>(folder, stream));
    // Entering and advancing share one path: with nothing pending, increment reads the first entry.
    increment(error);
}

template <bool Recursive>
const directory_entry &directory_range<Recursive>::entry() const
{
    if (!m_state)
        throw std::logic_error("directory walk has ended");
    return m_state->current;
}

template <bool Recursive>
void directory_range<Recursive>::disable_recursion_pending() noexcept
{
    if (m_state)
        m_state->recursion_pending = false;
}

template <bool Recursive>
void directory_range<Recursive>::increment(std::error_code &error)
{
    error.clear();
    if (!m_state)
        return;
    state &walk = *m_state;
    if (walk.recursion_pending) {
        walk.recursion_pending = false;
        walk_frame &top = *walk.frames.back();
        const std::filesystem::path name = walk.current.path.filename();
        // The child is opened by its bare name relative to the parent's descriptor, so it must
        // still be the entry fstatat saw under that parent. A failure ends the whole walk with the
        // error set.
        DIR *stream = open_stream(::dirfd(top.stream), name.c_str(), error);
        if (!stream) {
            m_state.reset();
            return;
        }
        walk.frames.push_back(std::make_unique<walk_frame>(walk.current.path, stream));
    }
    while (!walk.frames.empty()) {
        if (read_next(walk, error)) {
            // Only folders as lstat reported them are marked; disable_recursion_pending may clear
            // the flag before the next increment.
            walk.recursion_pending = Recursive && walk.current.is_directory();
            return;
        }
        if (error)
            break;
        // The frame's destructor closes a folder read to its end, and reading resumes in its
        // parent after the entry that was entered.
        walk.frames.pop_back();
    }
    m_state.reset();
}

// The member definitions live in this file, so these two instantiations are the only ones and
// match the extern declarations in the header.
template class directory_range<true>;
template class directory_range<false>;

} // namespace harlix::host_path
