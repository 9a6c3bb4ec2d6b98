/*
 * Appends JSON tokens to a caller's buffer: escaped strings, reals in a Python-repr-like layout,
 * and unsigned integers. Both throwing functions check their input before writing, so a refused
 * value leaves out unchanged.
 */
#include "json_text.h"

#include "host_path.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace harlix::json_text {

void append_string(std::string &out, std::string_view text)
{
    if (!host_path::is_valid_utf8(text))
        throw std::invalid_argument("Input profile text is not valid UTF-8");
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out.push_back(kHex[byte >> 4]);
                out.push_back(kHex[byte & 0x0F]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

void append_real(std::string &out, double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("Input profile number is not finite");
    // The shortest round-trip digits come from to_chars in scientific form ("d.ddde+XX");
    // the layout around them is chosen here.
    char buffer[64];
    // Shortest round-trip digits in scientific form, so 0.5 gives "5e-01" (digits "5", exponent
    // -1).
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t pos = 0;
    if (text[pos] == '-') {
        out.push_back('-');
        ++pos;
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = pos; i < e; ++i) {
        if (text[i] != '.')
            digits.push_back(text[i]);
    }
    int exponent = 0;
    // The '+' is skipped because std::from_chars does not accept a leading plus sign.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);

    // Plain layout for exponents -4 to 15. For 0.5, integerDigits is 0, giving "0.5". For 1.0
    // ("1e+00"), the digits "1" fill the integer part, giving "1.0". For 123.45, the digits
    // "12345" split after 3, giving "123.45". Anything else, such as 1e-05 or 1.5e+16, takes the
    // exponent form below.
    if (exponent >= -4 && exponent < 16) {
        const int integerDigits = exponent + 1;
        if (integerDigits <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-integerDigits), '0');
            out += digits;
        } else if (static_cast<std::size_t>(integerDigits) >= digits.size()) {
            out += digits;
            out.append(static_cast<std::size_t>(integerDigits) - digits.size(), '0');
            out += ".0";
        } else {
            out.append(digits, 0, static_cast<std::size_t>(integerDigits));
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(integerDigits));
        }
        return;
    }
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    const int magnitude = std::abs(exponent);
    // Pads the exponent to at least two digits, as in "e-05".
    if (magnitude < 10)
        out.push_back('0');
    append_unsigned(out, static_cast<std::uint64_t>(magnitude));
}

// 24 bytes hold the 20 digits of the largest uint64.
void append_unsigned(std::string &out, std::uint64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace harlix::json_text
