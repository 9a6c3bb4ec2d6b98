#include "host_path.h"

#include <climits>
#include <stdexcept>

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
    if (normal.native().size() >= PATH_MAX)
        throw std::length_error(kLengthMessage);
    return normal;
}

void throw_on_error(const char *stem, const std::filesystem::path &path, const std::error_code &code)
{
    if (!code)
        return;
    const std::string shown = to_utf8(path);
    throw std::runtime_error(std::string(stem) + " (error " + std::to_string(code.value()) + "): " + shown);
}

} // namespace harlix::host_path
